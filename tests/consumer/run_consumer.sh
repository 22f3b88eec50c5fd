#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, checks that only public headers went there and that
# each compiles alone, then builds the consumer against it out of tree, with find_package (shared and
# static) and with pkg-config (shared), and runs each program.
#   run_consumer.sh BUILD_DIR "CXX" "CXXFLAGS" "LDFLAGS"
set -euo pipefail
build_dir=$1 cxx=$2 cxxflags=$3 ldflags=$4
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/dtesk-consumer-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
if find "$prefix/include" -type f ! -path "$prefix/include/dtesk/*" | grep -q .; then
  echo "headers outside include/dtesk were installed" >&2
  exit 1
fi
# Every public header compiles on its own with only the installed include directory.
for header in "$prefix"/include/dtesk/*.h; do
  printf '#include "dtesk/%s"\n' "$(basename "$header")" |
    "$cxx" -std=c++20 -fsyntax-only -I"$prefix/include" -x c++ - ||
    { echo "dtesk/$(basename "$header") does not compile on its own" >&2; exit 1; }
done

cmake -S "$source_dir" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer_shared"
"$work/cmake/consumer_static"

pc_dir=$(dirname "$(find "$prefix" -name dtesk-rawfile.pc)")
export PKG_CONFIG_PATH=$pc_dir
read -r -a flags <<<"$(pkg-config --cflags --libs dtesk-rawfile)"
read -r -a extra_cxx <<<"$cxxflags"
read -r -a extra_ld <<<"$ldflags"
"$cxx" -std=c++20 "${extra_cxx[@]}" "$source_dir/consumer.cpp" -o "$work/consumer_pkgconfig" \
       "${flags[@]}" "${extra_ld[@]}" -Wl,-rpath,"$(pkg-config --variable=libdir dtesk-rawfile)"
"$work/consumer_pkgconfig"
"$prefix/bin/dtesk" --version >/dev/null
