#!/usr/bin/env bash
# Terminals as a new user may have them: a locale that is not UTF-8 still shows the frame and
# the separators (through the terminal's line-drawing set); a terminal that cannot position the
# cursor is refused before anything is drawn; standard input closed or at its end ends the
# program as SIGHUP does, with the terminal restored and the pager saved.
source "$(dirname "$0")/lib.sh"

# LC_ALL=C: the double lines become the single lines of the line-drawing set.
e2e_start 80 25 "LC_ALL=C '$build/k40eedi-sim'"
wait_for "P.1 CAP CODE"
screen_text | head -1 | grep -qx 'lq\{77\}k' || fail "the frame's top edge is not drawn"
screen_text | sed -n 3p | grep -qx 'tq\{77\}u' || fail "the separator is not drawn"
screen_text | sed -n 12p | grep -qx 'tq\{77\}u' || fail "the single separator is not drawn"
screen_text | sed -n 2p | grep -q '^x P.1 CAP CODE .*x$' || fail "the frame's sides are not drawn"
tmux -L "$sock" capture-pane -p -e -t e2e | head -1 | grep -q $'\x0e' ||
  fail "the frame is not in the line-drawing set"
keys Escape
wait_for "Exit? (Y/N)"
keys y
wait_exit 0
terminal_restored
e2e_end

# TERM=dumb, and a type that terminfo does not know: a message and status 1, nothing drawn.
for term in dumb no-such-terminal; do
  e2e_start 80 25 "TERM=$term '$build/k40eedi-sim' > stdout 2> stderr"
  wait_exit 1
  [ ! -s "$work/stdout" ] || fail "TERM=$term: something was drawn"
  grep -q "^k40eedi-sim: the terminal type '$term' (TERM)" "$work/stderr" ||
    fail "TERM=$term: stderr: $(cat "$work/stderr")"
  e2e_end
done
grep -qF "cannot position the cursor" <(TERM=dumb "$build/k40eedi-sim" 2>&1 </dev/null) ||
  fail "TERM=dumb does not say what is wrong"

# Standard input closed, and at its end: the screen comes up, then the program ends with 129.
for input in '<&-' '</dev/null'; do
  rm -f "$work/pager.bin"
  e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager pager.bin 2> stderr $input"
  wait_exit 129
  terminal_restored
  grep -qxF "k40eedi-sim: stopped, as the terminal's input has ended" "$work/stderr" ||
    fail "stdin $input: stderr: $(cat "$work/stderr")"
  [ "$(stat -c %s "$work/pager.bin")" = 370 ] || fail "stdin $input: the pager was not saved"
  e2e_end
done
echo "ok"
