#!/usr/bin/env bash
# One entry point for people and CI.
#   ./build.sh demo   install what is missing, build the release configuration, scan the sample tree
#   ./build.sh test   install what is missing, check the formatting, build and run the whole suite
#                     in release and under asan
#   ./build.sh deps   only install what is missing
#   ./build.sh soak   build release, run many processes on one tree (SOAK_SECONDS, 180) and check it
#   ./build.sh package         build the Debian packages into build/package/debs and lintian them
#   ./build.sh package-test    the packages, then install and use them in a clean Debian 12 root
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build git pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev attr bindfs fuse3 clang-format-14)
# What the Debian packages are made and tried with, besides the above.
PACKAGE_TOOLS=(dpkg-dev fakeroot file lintian debootstrap)

install_missing() {  # install_missing [EXTRA-PACKAGE...]
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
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

case "${1:-}" in
  deps) install_missing ;;
  demo)
    install_missing
    build release
    ./build/release/bin/dtesk scan examples
    ;;
  test)
    install_missing
    scripts/format --check
    run_suite release
    run_suite asan
    ;;
  soak)
    install_missing
    build release
    ./build/release/bin/dtesk_soak --seconds "${SOAK_SECONDS:-180}" "${@:2}"
    ;;
  package)
    install_missing "${PACKAGE_TOOLS[@]}"
    build_package
    scripts/debian-packages "build/${DTESK_BUILD_TAG:-}package"
    ;;
  package-test)
    install_missing "${PACKAGE_TOOLS[@]}"
    build_package
    ctest --preset package
    ;;
  *)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
