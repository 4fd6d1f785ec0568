#!/usr/bin/env bash
# The manual pages format at the width of an 80-column terminal without a single groff warning
# (-ww: every kind, lines that cannot be broken and tables too wide among them), a page with a
# table tells man to run tbl, and the pages keep up with the programs: each documents every option
# that its program's --help offers (k40eedi-cfg(1) every command, with its options), and every
# fault k40eedi-sim(1) documents is one the help offers.
set -euo pipefail
src=${1:?usage: $0 SOURCE_DIR BUILD_DIR}
build=${2:?usage: $0 SOURCE_DIR BUILD_DIR}
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

for page in "$src"/man/*.1; do
  name=$(basename "$page")
  warnings=$(LC_ALL=C.UTF-8 groff -ww -z -t -man -Tutf8 -rLL=78n "$page" 2>&1) ||
    fail "$name: groff failed"
  [ -z "$warnings" ] || fail "$name: $warnings"
  if grep -q '^\.TS' "$page" && [ "$(head -n 1 "$page")" != "'\\\" t" ]; then
    fail "$name has a table but its first line is not '\\\" t, so man would not run tbl"
  fi
done

# Every option that a program's --help offers is in its page (after ARGS: a command's --help).
check_options() {  # check_options PROGRAM PAGE [ARGS...]
  local help options option
  help=$("$build/$1" "${@:3}" --help)
  options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
  [ -n "$options" ] || fail "$1 --help names no option"
  for option in $options; do
    grep -qF -- "${option//-/\\-}" "$2" || fail "the page of $1 does not document $option"
  done
}
sim_page=$src/man/k40eedi-sim.1
check_options k40eedi-sim "$sim_page"
check_options k40eedi "$src/man/k40eedi.1"
cfg_page=$src/man/k40eedi-cfg.1
check_options k40eedi-cfg "$cfg_page"
commands=$(sed -n '/^\.SH COMMANDS/,/^\.SH [^C]/p' "$cfg_page")
for command in show check diff export import set; do
  grep -q "^\.BI $command\b" <<<"$commands" || fail "k40eedi-cfg(1) does not document the command $command"
  check_options k40eedi-cfg "$cfg_page" "$command"
done
help=$("$build/k40eedi-sim" --help)
# The faults are the tags of the FAULTS section: a .TP line, then .B with the name.
faults=$(sed -n '/^\.SH FAULTS/,/^\.SH [^F]/p' "$sim_page" | grep -A1 '^\.TP' |
         sed -n 's/^\.B //p' | sed 's/\\-/-/g')
[ -n "$faults" ] || fail "k40eedi-sim(1) documents no fault"
for fault in $faults; do
  grep -qw -- "$fault" <<<"$help" || fail "k40eedi-sim(1) documents a fault '$fault' that --help does not offer"
done

[ "$failed" -eq 0 ] && echo "ok: the manual pages format cleanly and cover the options"
exit "$failed"
