#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that are missing), then
# configures and builds the project in build/. Arguments are passed on to cmake's configure step
# (scripts/test.sh turns warnings into errors that way). Safe to run again: nothing is
# reinstalled and the build is incremental.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(g++ clang cmake make pkg-config binutils libncurses-dev libgtest-dev libbenchmark-dev
          libieee1284-3-dev libftdi1-dev libcli11-dev libtomlplusplus-dev tmux sigrok-cli)
packages+=(dpkg-dev file groff-base man-db)  # the Debian package, the manual pages, their checks
packages+=(libclang-rt-14-dev)  # libFuzzer and the sanitizers' runtime for clang
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# scripts/package.sh needs the packages only; it builds in a folder of its own.
[ "${K40_SETUP_PACKAGES_ONLY:-}" = 1 ] && exit 0

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$top/build" -j "$(nproc)"
