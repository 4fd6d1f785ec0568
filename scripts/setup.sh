#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that are missing), then
# configures and builds the project in build/ (scripts/build.sh default). Arguments are passed on
# to cmake's configure step (scripts/test.sh turns warnings into errors that way). Safe to run
# again: nothing is reinstalled and the build is incremental.
#
# K40_SETUP_PACKAGES_ONLY=1 installs the packages and builds nothing (the scripts that build in
# folders of their own). K40_SETUP_FOR chooses which packages:
#   programs   what the three programs need to be built (scripts/run.sh)
#   package    that and what the Debian package and its check need (scripts/package.sh)
#   everything that and the tests, the benchmarks, clang with its sanitizer and fuzzer runtime
#              (the default)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for="${K40_SETUP_FOR:-everything}"

packages=(g++ cmake ninja-build pkg-config libncurses-dev libieee1284-3-dev libftdi1-dev libgpiod-dev libcli11-dev libtomlplusplus-dev
          nettle-dev)
case "$for" in
  programs) ;;
  package) packages+=(dpkg-dev file lintian) ;;
  everything)
    packages+=(dpkg-dev file lintian)
    packages+=(clang binutils libgtest-dev libbenchmark-dev tmux sigrok-cli groff-base man-db) ;;
  *) echo "setup.sh: unknown K40_SETUP_FOR '$for'; give programs, package or everything" >&2; exit 2 ;;
esac

sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
updated=0
install_missing() {  # install_missing PACKAGE...
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  if [ "$updated" = 0 ]; then
    $sudo apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}
install_missing "${packages[@]}"

# libFuzzer and the sanitizers' runtime for clang: the package of the clang just installed, by
# its major version (Debian 12 on: libclang-rt-N-dev; before, it came in libclang-common-N-dev).
if [ "$for" = everything ]; then
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
  [ -n "$major" ] || { echo "setup.sh: cannot tell the version of clang from 'clang --version'" >&2; exit 1; }
  runtime=""
  for candidate in "libclang-rt-$major-dev" "libclang-common-$major-dev"; do
    if dpkg-query -W -f='${Status}' "$candidate" 2>/dev/null | grep -q 'install ok installed' ||
       [ -n "$(apt-cache show --no-all-versions "$candidate" 2>/dev/null | head -n 1)" ]; then
      runtime=$candidate
      break
    fi
  done
  [ -n "$runtime" ] || { echo "setup.sh: no runtime package for clang $major (libclang-rt-$major-dev); install it by hand" >&2; exit 1; }
  install_missing "$runtime"
fi

[ "${K40_SETUP_PACKAGES_ONLY:-}" = 1 ] && exit 0

"$top/scripts/build.sh" default "$@"
