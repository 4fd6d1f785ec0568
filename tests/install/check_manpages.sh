#!/usr/bin/env bash
# The manual pages format at the width of an 80-column terminal without a single groff warning
# (-ww: every kind, lines that cannot be broken and tables too wide among them), a page with a
# table tells man to run tbl, and the pages keep up with the programs: each documents every option
# that its program's --help offers (k40eedi-cfg(1) every command, with its options), and every
# fault k40eedi-sim(1) documents is one the help offers; the exit statuses are stated alike.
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

# The exit statuses: one rule, stated in the same words at the end of each program's --help, in
# each page's EXIT STATUS and in the README. Each is read as one line per status, "STATUS text".
rule_header='Exit status, the same for k40eedi, k40eedi-sim and k40eedi-cfg:'
help_rule() {  # the entries after the header: "  STATUS  text", continued further indented
  awk -v h="$rule_header" '$0 == h { on = 1; next } on && /^  [^ ]/ { if (e) print e; e = $1 " " substr($0, index($0, $2)); next }
    on && /^   / { sub(/^ +/, ""); e = e " " $0; next } on { exit } END { if (e) print e }'
}
page_rule() {  # .TP, .B STATUS, then the text up to the next request
  awk '/^\.SH EXIT STATUS/ { on = 1; next } on && /^\.SH/ { exit } on' | sed 's/\\-/-/g; s/\\f[BIRP]//g; s/\\&//g' |
    awk '/^\.B / && tp { if (e) print e; e = $2; tp = 0; next } /^\.TP/ { tp = 1; next }
         /^\./ { if (e) print e; e = ""; next } e != "" { e = e " " $0 } END { if (e) print e }'
}
readme_rule() {  # "- `STATUS` text", continued with two spaces
  awk -v h="$rule_header" '$0 == h { on = 1; next } on && /^- `/ { if (e) print e; gsub(/`/, "", $2); e = $2 " " substr($0, index($0, $3)); next }
    on && /^  / { sub(/^ +/, ""); e = e " " $0; next } on && e != "" { exit } END { if (e) print e }'
}
rule=$("$build/k40eedi" --help | help_rule)
[ "$(wc -l <<<"$rule")" -ge 4 ] || fail "k40eedi --help states no exit statuses after '$rule_header'"
for program in k40eedi-sim k40eedi-cfg; do
  got=$("$build/$program" --help | help_rule)
  [ "$got" = "$rule" ] || fail "$program --help states the exit statuses otherwise:
$(diff <(echo "$rule") <(echo "$got") || true)"
done
for page in "$src"/man/*.1; do
  got=$(page_rule <"$page")
  [ "$got" = "$rule" ] || fail "$(basename "$page") states the exit statuses otherwise than --help:
$(diff <(echo "$rule") <(echo "$got") || true)"
done
got=$(readme_rule <"$src/README.md")
[ "$got" = "$rule" ] || fail "README.md states the exit statuses otherwise than --help:
$(diff <(echo "$rule") <(echo "$got") || true)"

[ "$failed" -eq 0 ] && echo "ok: the manual pages format cleanly, cover the options and state the exit statuses"
exit "$failed"
