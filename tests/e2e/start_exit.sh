#!/usr/bin/env bash
# The real binary in an 80 x 25 tmux pane: page 1 appears, Esc asks, 'y' ends with status 0.
source "$(dirname "$0")/lib.sh"

e2e_start 80 25 "'$build/k40eedi-sim'"
wait_for "P.1 CAP CODE"
wait_for "PN          : 2004000         2004008         2004016         2004024"
wait_for "[SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT"
screen_text | head -1 | grep -q '^╔═*╗$' || fail "the frame's top edge is not drawn"
# The colours: typed values cyan, list values green, key names light red, labels light grey.
colours=$(tmux -L "$sock" capture-pane -p -e -t e2e)
grep -qF $'\e[36m2004000' <<<"$colours" || fail "the PN is not cyan"
grep -qF $'\e[32mALPHANUM' <<<"$colours" || fail "the display type is not green"
grep -qF $'\e[91m [SP]' <<<"$colours" || fail "the key names are not light red"
grep -qF $'\e[37m SELECT' <<<"$colours" || fail "the menu texts are not light grey"
keys Escape
wait_for "Exit? (Y/N)"
keys n
wait_for "[SP] SELECT"
keys Escape
wait_for "Exit? (Y/N)"
keys y
wait_exit 0
echo "ok"
