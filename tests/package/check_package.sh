#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh (Release, without the tests, in a folder of
# its own) and checks it: its file name and control fields, its Depends line (computed from the
# shared libraries: libieee1284, ncursesw and toml++ are there, no test library is), and its file
# list (the three programs, their compressed manual pages, their bash completions, the copyright
# file and the changelog, owned by root, with their modes, and nothing else), its Maintainer and
# changelog, its programs' --version (the version alone), and what lintian says of it: no error and no warning (a warning that had to be kept
# would go into a lintian overrides file in the package, each with its reason). Run from CI, not
# by ctest, since it builds in its own folder. The package's path is the last line printed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

deb=$("$top/scripts/package.sh")
version=$(sed -n 's/^project(k40eedi VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "k40eedi_${version}_${arch}.deb" ] || fail "package file name $deb"

info=$(dpkg-deb -I "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = k40eedi ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for lib in 'libieee1284-[0-9]+' 'libftdi1-[0-9]+' 'libncursesw[0-9]+' 'libtomlplusplus[0-9]+'; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
if grep -qiE 'gtest|gmock|benchmark' <<<"$depends"; then fail "Depends names a test library: $depends"; fi

# dpkg-deb -c: mode, owner, size, date, time, path.
expected=$(LC_ALL=C sort <<'LIST'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/k40eedi
-rwxr-xr-x root/root ./usr/bin/k40eedi-sim
-rwxr-xr-x root/root ./usr/bin/k40eedi-cfg
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/k40eedi
-rw-r--r-- root/root ./usr/share/bash-completion/completions/k40eedi-sim
-rw-r--r-- root/root ./usr/share/bash-completion/completions/k40eedi-cfg
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/k40eedi/
-rw-r--r-- root/root ./usr/share/doc/k40eedi/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/k40eedi/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/k40eedi-sim.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/k40eedi-cfg.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/k40eedi.1.gz
LIST
)
expected=$(LC_ALL=C sort <<<"$expected"$'\ndrwxr-xr-x root/root ./usr/lib/\ndrwxr-xr-x root/root ./usr/lib/udev/\ndrwxr-xr-x root/root ./usr/lib/udev/rules.d/\n-rw-r--r-- root/root ./usr/lib/udev/rules.d/60-k40eedi-ftdi.rules\n-rw-r--r-- root/root ./usr/lib/udev/rules.d/60-k40eedi-gpio.rules')
got=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$got") || true)"

# The Maintainer field is the builder's (K40_MAINTAINER), the changelog names the version built.
maintainer=${K40_MAINTAINER:-$(sed -n 's/^K40_MAINTAINER:STRING=//p' "$(dirname "$deb")/CMakeCache.txt")}
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer), expected $maintainer"
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/k40eedi/changelog.gz | gzip -dc)
[ "$(head -n 1 <<<"$changelog")" = "k40eedi ($version) unstable; urgency=medium" ] ||
  fail "the changelog's first entry is not for $version: $(head -n 1 <<<"$changelog")"

if ! lint=$(lintian --fail-on error,warning "$deb" 2>&1); then
  fail "lintian reports errors or warnings:
$lint"
fi

# The packaged programs name the version alone, without the commit of the checkout.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
for program in k40eedi k40eedi-sim k40eedi-cfg; do
  got=$("$unpacked/usr/bin/$program" --version 2>&1) || true
  [ "$got" = "$program $version" ] || fail "the packaged $program --version: '$got'"
done
rm -rf "$unpacked"

if [ "$failed" -ne 0 ]; then
  echo "$info" >&2
  exit 1
fi
echo "ok: $(basename "$deb"), Depends: $depends" >&2
echo "$deb"
