#!/usr/bin/env bash
# The editor's commands in the real binary, in an 80 x 25 tmux pane, on a pager kept in a file:
# F1 writes the configuration with "ok!" after the check, F3 saves it to a file of 370 bytes, F4
# loads it back, Esc y ends with status 0. The pager then holds exactly what the file holds.
source "$(dirname "$0")/lib.sh"

e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager pager.bin"
wait_for "[SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT"

keys F1
wait_for " Verifying...ok!"
keys Space  # only brings back the menu line
wait_for "[SP] SELECT"

keys F3
wait_for "Save config. to file.  Filename:"
keys -l cfg1  # typed in lower case, stored in upper case
wait_for "Filename: CFG1"
keys Enter
wait_for " Saving to file... ok!"
[ -f "$work/CFG1" ] || fail "the file CFG1 was not made"
[ "$(stat -c %s "$work/CFG1")" = 370 ] || fail "CFG1 is not 370 bytes"
keys Space
wait_for "[SP] SELECT"

# Saving again under the same name asks first.
keys F3
wait_for "Save config. to file.  Filename:"  # the prompt empties the keyboard buffer
keys -l CFG1
keys Enter
wait_for "File exist! Overwrite? (Y/N)"
keys n
wait_for "[SP] SELECT"

keys F4
wait_for "Load file to config.   Filename:"
keys -l CFG1
keys Enter
wait_for "[SP] SELECT"
screen_text | grep -qF "error" && fail "the load reported an error"

keys Escape
wait_for "Exit? (Y/N)"
keys y
wait_exit 0
cmp -s "$work/pager.bin" "$work/CFG1" || fail "the pager does not hold what was saved"
echo "ok"
