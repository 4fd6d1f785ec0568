#!/usr/bin/env bash
# The editor's commands in the real binary, in an 80 x 25 tmux pane, on a pager kept in a file:
# F1 writes the configuration with "ok!" after the check, F3 saves it to a file of 370 bytes, F4
# loads it back, Esc y ends with status 0. The pager then holds exactly what the file holds. The
# failures of a run are listed on standard error once the screen has closed.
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

# Each failure of the run is listed on standard error once the screen has closed, with its
# cause, in order; the message line shows only its outcome.
e2e_end
rm -f "$work/status"
e2e_start 80 25 "'$build/k40eedi-sim' --fast --fault stuck-bits 2> stderr"
wait_for "[SP] SELECT"
keys F1
wait_for " Verifying...fail!"
keys Space
wait_for "[SP] SELECT"
keys F3
wait_for "Save config. to file.  Filename:"
keys -l NO/CFG2  # a folder that does not exist
keys Enter
wait_for " Saving to file... write file error!"
keys Space
wait_for "[SP] SELECT"
keys F1
wait_for " Verifying...fail!"
keys Escape  # the key after the outcome only brings back the menu line
wait_for "[SP] SELECT"
keys Escape
wait_for "Exit? (Y/N)"
keys y
wait_exit 0
mapfile -t said <"$work/stderr"
[ "${#said[@]}" = 3 ] || fail "stderr: $(cat "$work/stderr")"
stuck="k40eedi-sim: F1 write: fail!: the pager does not read back what was written: byte 42 sent "
[[ "${said[0]}" == "$stuck"* && "${said[2]}" == "$stuck"* ]] || fail "stderr: $(cat "$work/stderr")"
[[ "${said[1]}" == "k40eedi-sim: F3 save: write file error!: cannot write NO/CFG2: "* ]] ||
  fail "stderr: $(cat "$work/stderr")"
echo "ok"
