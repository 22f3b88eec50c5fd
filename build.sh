#!/usr/bin/env bash
# One entry point for people and CI.
#   ./build.sh demo   install what is missing, build the release configuration, scan the sample tree;
#                     one line per step, the full logs in build/demo.log
#   ./build.sh test   install what is missing, check the formatting, build and run the whole suite
#                     in release and under asan, then the Windows build's suite under wine64
#   ./build.sh deps   only install what is missing
#   ./build.sh soak   build release, run many processes on one tree (SOAK_SECONDS, 180) and check it
#   ./build.sh package         build the Debian packages into build/package/debs and lintian them
#   ./build.sh package-test    the packages, then install and use them in a clean Debian 12 root
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build git pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev)
# What the suite runs besides the build: extended attributes, FUSE mounts, the format check, the
# manual page's renderer and a browser for the inventory page.
TEST_PACKAGES=(attr bindfs fuse3 clang-format-14 man-db chromium chromium-driver)
# What the Debian packages are made and tried with, besides the above.
PACKAGE_TOOLS=(dpkg-dev fakeroot file lintian debootstrap)
# The windows preset: mingw-w64 with POSIX threads, GoogleTest's sources to build with it, and
# wine64 to run its programs (console programs need none of wine64's recommended packages).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64)

# Runs a command with its output appended to the log $LOG; on failure shows the log's end.
logged() {
  if ! "$@" >>"$LOG" 2>&1; then
    echo "failed: $*; the last lines of $LOG:" >&2
    tail -n 25 "$LOG" >&2
    exit 1
  fi
}

# Installs the packages that are missing (PACKAGES and the ones named), on one line; the package
# manager's output goes to $LOG.
install_missing() {  # install_missing [EXTRA-PACKAGE...]
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing ${#missing[@]} packages: ${missing[*]}" >&2
  logged "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  logged "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "${missing[@]}"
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

# The first run: each step on a line of its own, what the tools print in the log.
demo() {
  echo "dtesk demo; the full logs are in $LOG" >&2
  install_missing
  echo "configuring the release build" >&2
  logged cmake --preset release
  echo "building the library, dtesk and the tests with $(jobs) jobs (a few minutes)" >&2
  logged cmake --build --preset release -j "$(jobs)"
  echo "the projects of the sample tree in examples/ (dtesk scan examples --brief):" >&2
  ./build/release/bin/dtesk scan examples --brief
}

# The package tree, built with Debian's hardening flags and dated by the packages' changelog.
build_package() {
  local cxxflags ldflags
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l cmake/debian/changelog -STimestamp)
  export SOURCE_DATE_EPOCH
  cxxflags="$(DEB_CXXFLAGS_MAINT_STRIP='-g -O2' dpkg-buildflags --get CXXFLAGS)"
  cxxflags+=" $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
  cmake --build --preset package -j "$(jobs)"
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

# The Windows build's suite under wine64.
run_windows_suite() {
  build windows
  ctest --preset windows -j "$(jobs)"
}

mkdir -p build
case "${1:-}" in
  deps) LOG=build/deps.log install_missing "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" ;;
  demo)
    LOG=build/demo.log
    : >"$LOG"
    demo
    ;;
  test)
    LOG=build/deps.log install_missing "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    scripts/format --check
    run_suite release
    run_suite asan
    run_windows_suite
    compare_scan
    ;;
  soak)
    LOG=build/deps.log install_missing
    build release
    ./build/release/bin/dtesk_soak --seconds "${SOAK_SECONDS:-180}" "${@:2}"
    ;;
  package)
    LOG=build/deps.log install_missing "${PACKAGE_TOOLS[@]}"
    build_package
    scripts/debian-packages "build/${DTESK_BUILD_TAG:-}package"
    ;;
  package-test)
    LOG=build/deps.log install_missing "${PACKAGE_TOOLS[@]}"
    build_package
    ctest --preset package
    ;;
  *)
    sed -n '2,10p' "$0" >&2
    exit 2
    ;;
esac
