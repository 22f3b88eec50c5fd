#!/usr/bin/env bash
# Installs the Debian packages of BUILD_DIR/debs into a clean Debian 12 root with `apt-get install
# ./*.deb` and uses them there as a user would: the libraries are in the multiarch directory, man
# finds and renders their manual pages, bash takes their completions, `dtesk scan` of the
# installed sample tree reports what it reports for examples/ of the source tree, a consumer built
# against the installed headers links and runs with find_package (shared and static library) and
# with pkg-config, and a purge leaves none of the packages' files behind.
#
#   tests/package/install_test.sh BUILD_DIR SOURCE_DIR
#
# The root is made once by debootstrap (variant minbase, from the mirror of this machine's own apt
# sources) with the compiler, CMake, pkg-config and man downloaded into its apt cache, and kept in
# BUILD_DIR/debian-root/base. Each run works on an overlay of it, so every run starts from the
# same clean root and a run after the first needs no network. Exits 77 (skipped) where the root
# cannot be made: not root, no debootstrap, no mirror in the apt sources, the mirror out of reach.
set -euo pipefail
build_dir=$(realpath "$1")
source_dir=$(realpath "$2")
suite=bookworm
cache=$build_dir/debian-root
base=$cache/base
run=$cache/run
root=$run/root
# What the checks use that minbase lacks: the consumer's build tools and man.
tools=(g++ cmake make pkg-config man-db)
apt_options=(-o Acquire::http::Timeout=30 -o Acquire::Retries=2)

skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
step() { printf '[%4ds] %s\n' "$SECONDS" "$*"; }

# The first deb822 stanza or one-line entry of this machine's apt sources that serves the suite.
find_mirror() {
  shopt -s nullglob
  local sources=(/etc/apt/sources.list.d/*.sources) lists=(/etc/apt/sources.list.d/*.list)
  [ -f /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
  {
    [ ${#sources[@]} -eq 0 ] || awk -v suite="$suite" '
      function flush() {
        serves = (" " types " ") ~ / deb / && (" " suites " ") ~ (" " suite " ")
        if (!found && enabled != "no" && serves) {
          split(uris, u, " "); if (u[1] != "") { print u[1]; found = 1 }
        }
        types = uris = suites = enabled = ""
      }
      FNR == 1 { flush() }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { key = tolower($1); $1 = "" }
      key == "types:" { types = $0 }
      key == "uris:" { uris = $0 }
      key == "suites:" { suites = $0 }
      key == "enabled:" { enabled = tolower($2) }
      END { flush() }' "${sources[@]}"
    [ ${#lists[@]} -eq 0 ] || awk -v suite="$suite" '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) print $i
      }' \
      "${lists[@]}"
  } | head -n 1
}

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive sh -euc "$1"
}

mounts=()
mount_in() {  # mount_in MOUNTPOINT MOUNT-ARGUMENTS...
  mount "${@:2}" "$1" || return
  mounts+=("$1")
}
unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}"; done
  mounts=()
}
trap 'unmount_all; rm -rf --one-file-system "$run"' EXIT

# The cached root: minbase, its package lists, and the tools' packages in its apt cache.
make_base() {
  local mirror
  mirror=$(find_mirror)
  [ -n "$mirror" ] || skip "no apt source of this machine serves $suite"
  wget -q -T 20 -t 2 -O /dev/null "${mirror%/}/dists/$suite/Release" ||
    skip "the mirror $mirror is out of reach"
  step "debootstrap $suite from $mirror (once; kept in $base)"
  umount -R "$base.new/proc" "$base.new/dev" 2>/dev/null || true
  rm -rf --one-file-system "$base" "$base.new"
  mkdir -p "$cache"
  # debootstrap fetches with wget: a stalled mirror fails after a few short tries, not 20 long ones.
  printf 'timeout = 30\ntries = 3\n' >"$cache/wgetrc"
  WGETRC=$cache/wgetrc debootstrap --variant=minbase "$suite" "$base.new" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log" >&2; skip "debootstrap failed ($cache/debootstrap.log)"; }
  cp /etc/resolv.conf "$base.new/etc/resolv.conf"
  root=$base.new
  mount_in "$root/proc" -t proc proc
  mount_in "$root/dev" --bind /dev
  step "downloading ${tools[*]} into the root's apt cache"
  in_root "apt-get ${apt_options[*]} update -qq
           apt-get ${apt_options[*]} install -y -qq --no-install-recommends --download-only \
             ${tools[*]}" \
    >"$cache/download.log" 2>&1 ||
    { tail -n 20 "$cache/download.log" >&2; skip "the build tools could not be downloaded"; }
  unmount_all
  root=$run/root
  mv "$base.new" "$base"
  echo "${tools[*]}" >"$cache/base.tools"
}

[ "$(id -u)" -eq 0 ] || skip "making a Debian root needs root"
command -v debootstrap >/dev/null ||
  skip "debootstrap is not installed (./build.sh package-test installs it)"
shopt -s nullglob
debs=("$build_dir"/debs/*.deb)
shopt -u nullglob
[ ${#debs[@]} -gt 0 ] ||
  { echo "no packages in $build_dir/debs: run scripts/debian-packages" >&2; exit 1; }

# A run that was killed can have left its mounts behind.
umount -R "$root" 2>/dev/null || true
if mountpoint -q "$root"; then
  echo "$root is still mounted and busy (a killed run's processes?): unmount it first" >&2
  trap - EXIT
  exit 1
fi
[ -d "$base" ] && [ "$(cat "$cache/base.tools" 2>/dev/null)" = "${tools[*]}" ] || make_base
rm -rf --one-file-system "$run"
mkdir -p "$run"/{upper,work,root}
overlay="lowerdir=$base,upperdir=$run/upper,workdir=$run/work"
if ! mount_in "$root" -t overlay overlay -o "$overlay" 2>/dev/null; then
  step "no overlay file system here: copying the root"
  cp -a "$base/." "$root/"
fi
mount_in "$root/proc" -t proc proc
mount_in "$root/dev" --bind /dev
mkdir -p "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"
cp -r "$source_dir/tests/consumer" "$root/tmp/consumer"

step "apt-get install ./*.deb: $(cd "$build_dir/debs" && echo *.deb)"
in_root "cd /tmp/debs && apt-get ${apt_options[*]} install -y -qq --no-install-recommends ./*.deb" \
  >"$run/install.log" 2>&1 || { cat "$run/install.log" >&2; exit 1; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for library in libDTeskRawFile.so.0 libDTeskRawFile.so libDTeskRawFile.a; do
  [ -e "$root/usr/lib/$multiarch/$library" ] ||
    { echo "/usr/lib/$multiarch/$library is missing" >&2; exit 1; }
done

step "installing ${tools[*]} from the root's apt cache"
in_root "apt-get ${apt_options[*]} install -y -qq --no-install-recommends --no-download \
           ${tools[*]}" \
  >"$run/tools.log" 2>&1 || { cat "$run/tools.log" >&2; exit 1; }
packages=$(for deb in "${debs[@]}"; do dpkg-deb --field "$deb" Package; done | tr '\n' ' ')

step "manual pages and bash completions of the packages"
# man finds each page by its name and renders it without a warning; each completion file, sourced
# by bash, registers a completion for the command it is named after.
in_root "dpkg -L $packages" >"$run/files"
in_root '
  for page in $(grep "^/usr/share/man/man[1-9]/.*\.gz$" /dev/stdin); do
    name=$(basename "$page" .gz)
    [ "$(man -w "${name%.*}")" = "$page" ] || { echo "man does not find $page"; exit 1; }
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
  done' <"$run/files"
in_root '
  for file in $(grep "^/usr/share/bash-completion/completions/." /dev/stdin); do
    bash -c ". \"\$1\" && complete -p \"\${1##*/}\"" completion "$file" >/dev/null ||
      { echo "$file registers no completion for ${file##*/}"; exit 1; }
  done' <"$run/files"

step "dtesk scan of the installed sample tree"
# Both trees on drive S:, so that the reports name the same paths.
(cd "$source_dir" && "$build_dir/bin/dtesk" --drive S:="$source_dir" scan examples) \
  >"$run/scan.expected"
in_root "cd /usr/share/doc/dtesk && dtesk --drive S:=/usr/share/doc/dtesk scan examples" \
  >"$run/scan.installed"
diff -u "$run/scan.expected" "$run/scan.installed" ||
  { echo "the installed sample tree scans differently from examples/" >&2; exit 1; }

step "building the consumer against the installed packages"
in_root '
  cmake -S /tmp/consumer -B /tmp/consumer-build >/dev/null
  cmake --build /tmp/consumer-build >/dev/null
  /tmp/consumer-build/consumer_shared
  /tmp/consumer-build/consumer_static
  g++ -std=c++20 /tmp/consumer/consumer.cpp -o /tmp/consumer_pkgconfig \
      $(pkg-config --cflags --libs dtesk-rawfile)
  /tmp/consumer_pkgconfig
  dtesk --version'

step "purging $packages"
in_root "apt-get purge -y -qq $packages" >"$run/purge.log" 2>&1 ||
  { cat "$run/purge.log" >&2; exit 1; }
left=$(while read -r path; do [ -f "$root$path" ] && echo "$path"; done <"$run/files" || true)
[ -z "$left" ] || { printf 'left after purge:\n%s\n' "$left" >&2; exit 1; }
step "done"
