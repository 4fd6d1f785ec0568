#!/usr/bin/env bash
# Builds the Debian package build-package/k40eedi_<version>_<architecture>.deb: a Release build
# without the tests, in a folder of its own, packed by CPack, with the dependencies computed from
# the shared libraries the programs link; their --version names the version alone, never the git
# commit of the checkout. Installs the Debian packages the build needs where they are missing. The
# package's path is the one line on standard output; the rest goes to stderr.
#
#   scripts/package.sh && sudo apt install ./build-package/k40eedi_*.deb
#   K40_MAINTAINER="Ann Smith <ann@example.org>" scripts/package.sh   # the Maintainer field
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$top/build-package

{
  K40_SETUP_FOR=package K40_SETUP_PACKAGES_ONLY=1 "$top/scripts/setup.sh"
  maintainer=()
  [ -z "${K40_MAINTAINER:-}" ] || maintainer=("-DK40_MAINTAINER=$K40_MAINTAINER")
  # Debian's hardening flags, as a package built by dpkg-buildpackage gets them.
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  # The package has every back end (the preset's K40_PARPORT, K40_FTDI and K40_GPIO are ON): a
  # library missing is an error, never a back end left out.
  "$top/scripts/build.sh" package "${maintainer[@]}" \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
  rm -f "$dir"/k40eedi_*.deb
  (cd "$dir" && cpack -G DEB >/dev/null)
} >&2
debs=("$dir"/k40eedi_*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: CPack made no package in $dir" >&2; exit 1; }
echo "${debs[0]}"
