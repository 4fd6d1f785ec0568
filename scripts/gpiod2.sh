#!/usr/bin/env bash
# Builds and runs the GPIO back end's tests against libgpiod 2.x on a Debian 12 machine, whose own
# libgpiod is 1.6: the main build tests 1.6, this one the code of 2.x (ports/gpiod_v2.cpp and the
# stand-in tests/standin/libgpiod2.cpp), which Debian 13 and Raspberry Pi OS build with. CI runs
# it after the main suite.
#
# libgpiod-dev and libgpiod3 2.1.3 come from Debian 12's bookworm-backports suite, fetched with
# apt-get download under an apt configuration of its own (its own sources file, lists and cache
# in build-gpiod2/apt; the archive's address is taken from the system's apt sources at run time),
# so that the system's lists stay as they are, and unpacked with dpkg -x into build-gpiod2/root:
# nothing is installed over the system's 1.6. The build finds them through a copy of their
# libgpiod.pc whose prefix= is that folder (the .pc as shipped says /usr, which would compile
# against 1.6's header; the configure refuses a header or library that is not of the .pc's
# version). The programs find the library through the build tree's rpath.
#
# Only what the GPIO tests need is built: the unit tests of the GPIO wiring and the libgpiod
# stand-in, k40eedi, the simulator and the stand-ins the end-to-end scripts preload; then those
# tests run with the GPIO back end's end-to-end scripts (editor, batch, 5001, stops, faults).
# Arguments go to ctest. Nothing to do where the system's libgpiod is 2.x already (the main
# build tests it there).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${K40_JOBS:-$(nproc)}
out="$top/build-gpiod2"
say() { echo "gpiod2.sh: $*" >&2; }

if system=$(pkg-config --modversion libgpiod 2>/dev/null) && [ "${system%%.*}" -ge 2 ]; then
  say "the system's libgpiod is $system already; the main build tests it"
  exit 0
fi
suite=bookworm
if ! grep -qx "VERSION_CODENAME=$suite" /etc/os-release; then
  say "this is not Debian 12 ($suite), whose backports bring libgpiod 2.1.3; nothing to do"
  exit 0
fi

# The archive's address (and its key, where the system names one) from the system's own sources:
# the deb822 stanza, or the one-line entry, of the suite itself.
uri="" key=""
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  read -r uri key < <(awk -v suite="$suite" '
    function stanza_end() {
      if (deb && has_suite && uri != "" && !done) { print uri, key; done = 1 }
      deb = 0; has_suite = 0; uri = ""; key = ""
    }
    /^[ \t]*$/ { stanza_end(); next }
    /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) has_suite = 1 }
    /^Signed-By:/ { if ($2 ~ /^\//) key = $2 }
    END { stanza_end() }' /etc/apt/sources.list.d/debian.sources) || true
fi
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  uri=$(awk -v suite="$suite" '
    $1 == "deb" { sub(/\[[^]]*\]/, ""); if ($3 == suite) { print $2; exit } }' /etc/apt/sources.list)
fi
[ -n "$uri" ] || { say "no deb entry for $suite in the system's apt sources; add one"; exit 1; }

root="$out/root"
pc_dir="$out/pkgconfig"
if [ ! -f "$pc_dir/libgpiod.pc" ]; then
  apt_dir="$out/apt"
  rm -rf "$apt_dir" "$root"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
           "$apt_dir/debs" "$root" "$pc_dir"
  {
    echo "Types: deb"
    echo "URIs: $uri"
    echo "Suites: $suite-backports"
    echo "Components: main"
    [ -z "$key" ] || echo "Signed-By: $key"
  } >"$apt_dir/sources/backports.sources"
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  # The downloads go into the build's folders, which apt's own user may not reach.
  [ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" -qq update
  (cd "$apt_dir/debs" && apt-get "${apt_options[@]}" -qq download \
     "libgpiod-dev/$suite-backports" "libgpiod3/$suite-backports")
  for deb in "$apt_dir"/debs/*.deb; do dpkg -x "$deb" "$root"; done
  shipped=$(find "$root" -name libgpiod.pc -path '*/pkgconfig/*' | head -n 1)
  [ -n "$shipped" ] || { say "libgpiod-dev brought no libgpiod.pc"; exit 1; }
  sed "s|^prefix=.*|prefix=$root/usr|" "$shipped" >"$pc_dir/libgpiod.pc"
fi
export PKG_CONFIG_PATH="$pc_dir"
say "libgpiod $(pkg-config --modversion libgpiod) in $root"

K40_SETUP_PACKAGES_ONLY=1 "$top/scripts/setup.sh"
# The preset gpiod2 builds in $out, beside the unpacked packages, with the GPIO back end required.
"$top/scripts/build.sh" gpiod2 --target k40eedi k40eedi-sim test_gpio_wiring test_gpiod_standin \
  gpiod-standin ieee1284-standin ftdi1-standin clock-standin
grep -F "libgpiod 2." "$out/configure.log" >&2
cd "$out"
ctest --output-on-failure -j "$jobs" -R '^(test_gpio_wiring|test_gpiod_standin)\.|^e2e_gpio_' "$@"
