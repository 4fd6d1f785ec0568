#!/usr/bin/env bash
# `cmake --install` into an empty prefix puts in place the three programs, their three manual
# pages and bash completions, the copyright file and the changelog, and nothing else: the programs as built, with every
# shared library found, runnable from there; the pages and the changelog compressed, the same text
# as their sources, the pages found by man under the prefix.
set -euo pipefail
src=${1:?usage: $0 SOURCE_DIR BUILD_DIR}
build=${2:?usage: $0 SOURCE_DIR BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=$(LC_ALL=C sort <<'LIST'
bin/
bin/k40eedi
bin/k40eedi-sim
bin/k40eedi-cfg
share/
share/bash-completion/
share/bash-completion/completions/
share/bash-completion/completions/k40eedi
share/bash-completion/completions/k40eedi-sim
share/bash-completion/completions/k40eedi-cfg
share/doc/
share/doc/k40eedi/
share/doc/k40eedi/changelog.gz
share/doc/k40eedi/copyright
share/man/
share/man/man1/
share/man/man1/k40eedi.1.gz
share/man/man1/k40eedi-sim.1.gz
share/man/man1/k40eedi-cfg.1.gz
LIST
)
expected=$(LC_ALL=C sort <<<"$expected"$'\nlib/\nlib/udev/\nlib/udev/rules.d/\nlib/udev/rules.d/60-k40eedi-ftdi.rules\nlib/udev/rules.d/60-k40eedi-gpio.rules')
got=$(cd "$prefix" && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "the installation differs from the expected files:
$(diff <(echo "$expected") <(echo "$got") || true)"

for program in k40eedi k40eedi-sim k40eedi-cfg; do
  installed=$prefix/bin/$program
  [ -f "$installed" ] || continue
  [ -x "$installed" ] || fail "$program is not executable"
  cmp -s "$installed" "$build/$program" || fail "$program differs from the one built"
  missing=$(ldd "$installed" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program lacks shared libraries: $missing"
done
if [ -x "$prefix/bin/k40eedi-sim" ]; then
  help=$("$prefix/bin/k40eedi-sim" --help 2>&1) || fail "k40eedi-sim --help failed: $help"
  grep -qi usage <<<"$help" || fail "k40eedi-sim --help shows no usage: $help"
fi

for page in k40eedi.1 k40eedi-sim.1 k40eedi-cfg.1; do
  installed=$prefix/share/man/man1/$page.gz
  [ -f "$installed" ] || continue
  gzip -t "$installed" || fail "$page.gz is not a valid gzip file"
  gzip -dc "$installed" | cmp -s - "$src/man/$page" || fail "$page.gz is not the page man/$page"
  [ "$(stat -c %a "$installed")" = 644 ] || fail "$page.gz has mode $(stat -c %a "$installed")"
done
for program in k40eedi k40eedi-sim k40eedi-cfg; do
  completion=$prefix/share/bash-completion/completions/$program
  [ -f "$completion" ] || continue
  cmp -s "$completion" "$src/completions/k40eedi.bash" || fail "the completion $program is not completions/k40eedi.bash"
  bash -c 'source "$1" && complete -p "$2"' _ "$completion" "$program" >/dev/null ||
    fail "the completion file $program does not register a completion for $program"
done
doc=$prefix/share/doc/k40eedi
if [ -f "$doc/changelog.gz" ]; then
  gzip -dc "$doc/changelog.gz" | cmp -s - "$src/packaging/changelog" || fail "changelog.gz is not packaging/changelog"
fi
if [ -f "$doc/copyright" ]; then
  cmp -s "$doc/copyright" "$src/packaging/copyright" || fail "the copyright file is not packaging/copyright"
fi
for name in k40eedi k40eedi-sim k40eedi-cfg; do
  found=$(MANPATH=$prefix/share/man man -w "$name" 2>&1) || true
  [ "$found" = "$prefix/share/man/man1/$name.1.gz" ] || fail "man -w $name gives: $found"
done

[ "$failed" -eq 0 ] && echo "ok: the installation holds exactly the programs, their manual pages and completions, and the package's documents"
exit "$failed"
