#!/usr/bin/env bash
# Terminals as a new user may have them: a locale that is not UTF-8 still shows the frame and
# the separators (through the terminal's line-drawing set); a terminal that cannot position the
# cursor is refused before anything is drawn; so is a standard input or output that is no
# terminal, while a batch command runs without one.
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

# Standard input or output that is no terminal: said at once, status 1, no escape code written.
advice="not a terminal, and the screen needs one; run the program in a terminal window, or give \
a batch command (--write, --read, --verify) to work without the screen"
while IFS='|' read -r redirect which; do
  set +e
  eval "'$build/k40eedi-sim' --fast --pager '$work/pager.bin' $redirect 2>'$work/stderr'" \
    >"$work/stdout"
  status=$?
  set -e
  [ "$status" = 1 ] || fail "$redirect: status $status"
  [ ! -s "$work/stdout" ] || fail "$redirect: something was written: $(od -c "$work/stdout" | head -2)"
  [ "$(cat "$work/stderr")" = "k40eedi-sim: $which $advice" ] ||
    fail "$redirect: stderr: $(cat "$work/stderr")"
done <<TABLE
</dev/null|standard input and output are
<&-|standard input and output are
TABLE
# In a terminal with one of the two redirected.
while IFS='|' read -r redirect which; do
  e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager pager.bin $redirect 2> stderr"
  wait_exit 1
  [ "$(cat "$work/stderr")" = "k40eedi-sim: $which $advice" ] ||
    fail "$redirect: stderr: $(cat "$work/stderr")"
  e2e_end
done <<TABLE
> stdout|standard output is
</dev/null|standard input is
TABLE
[ ! -s "$work/stdout" ] || fail "stdout to a file: something was drawn"
# A batch command needs no terminal.
"$build/k40eedi-sim" --fast --pager "$work/pager.bin" --read "$work/read.cfg" </dev/null >/dev/null 2>&1 ||
  fail "a batch command without a terminal failed"
echo "ok"
