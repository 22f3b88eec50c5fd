#!/usr/bin/env bash
# One entry point for people and CI.
#   ./build.sh demo   install what is missing, build the release configuration, scan the sample tree
#   ./build.sh test   install what is missing, check the formatting, build and run the whole suite
#                     in release and under asan, then the Windows build's suite under wine64
#   ./build.sh deps   only install what is missing
#   ./build.sh soak   build release, run many processes on one tree (SOAK_SECONDS, 180) and check it
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build git pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev attr bindfs fuse3 clang-format-14)
# The windows preset: mingw-w64 with POSIX threads, GoogleTest's sources to build with it, and
# wine64 to run its programs (console programs need none of wine64's recommended packages).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

jobs() { nproc 2>/dev/null || echo 2; }

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(jobs)"
}

run_suite() {
  build "$1"
  ctest --preset "$1" -j "$(jobs)"
}

# The Windows build's inventory of the sample tree is the Linux build's, but for the drive: the
# Linux build shows / as C:, Wine shows it as Z:.
compare_scan() {
  local linux windows
  linux=$(./build/release/bin/dtesk scan examples | sed 's/^\( *\)C:\\/\1Z:\\/')
  windows=$(scripts/wine-run build/windows/wineprefix build/windows/bin/dtesk.exe scan examples |
            tr -d '\r')
  if [ "$linux" != "$windows" ]; then
    echo "dtesk.exe scan examples differs from the Linux build's (< Linux, > Windows):" >&2
    diff <(echo "$linux") <(echo "$windows") >&2
    return 1
  fi
}

case "${1:-}" in
  deps) install_missing "${WINDOWS_PACKAGES[@]}" ;;
  demo)
    install_missing
    build release
    ./build/release/bin/dtesk scan examples
    ;;
  test)
    install_missing "${WINDOWS_PACKAGES[@]}"
    scripts/format --check
    run_suite release
    run_suite asan
    run_suite windows
    compare_scan
    ;;
  soak)
    install_missing
    build release
    ./build/release/bin/dtesk_soak --seconds "${SOAK_SECONDS:-180}" "${@:2}"
    ;;
  *)
    sed -n '2,7p' "$0" >&2
    exit 2
    ;;
esac
