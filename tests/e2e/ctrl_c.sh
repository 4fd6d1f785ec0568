#!/usr/bin/env bash
# Ctrl-C, as a technician tries it first: it ends the program with status 130 and the terminal
# restored wherever the program waits for a key, at once in the too-small state, and typed (or
# sent as SIGINT) during a transfer only once the transfer has ended, so the pager holds the
# whole write, and the write's outcome is said once the screen has closed.
source "$(dirname "$0")/lib.sh"

sum() { md5sum < "$work/$1"; }

ends_with_ctrl_c() {  # [STDERR]: what the program says once the screen has closed (nothing)
  keys C-c
  wait_exit 130
  terminal_restored
  [ "$(cat "$work/stderr")" = "${1:-}" ] || fail "stderr: $(cat "$work/stderr")"
  e2e_end
}
written="k40eedi-sim: F1 write: ok!: written and verified"

# Choosing a field, and in the middle of a pager number.
e2e_start 80 25 "'$build/k40eedi-sim' 2> stderr"
wait_for "[SP] SELECT"
keys 1
wait_for "PN          : 1004000"
ends_with_ctrl_c

# At the exit question: not an answer, the end.
e2e_start 80 25 "'$build/k40eedi-sim' 2> stderr"
wait_for "[SP] SELECT"
keys Escape
wait_for "Exit? (Y/N)"
ends_with_ctrl_c

# The array programmer.
e2e_start 80 25 "'$build/k40eedi-sim' 5001 2> stderr"
wait_for "[SP] SELECT  [F1] WR 5001"
ends_with_ctrl_c

# Too small: every other key is ignored, Ctrl-C leaves at once.
e2e_start 70 20 "'$build/k40eedi-sim' 2> stderr"
wait_for "Ctrl-C leaves."
keys Escape y
sleep 0.2
[ ! -s "$work/status" ] || fail "a key other than Ctrl-C ended the program"
ends_with_ctrl_c

# Typed during a write at the real pace (it lasts about two seconds): the write and its check
# run to the end.
blank_pager full.bin
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager full.bin 2> stderr"
wait_for "[SP] SELECT"
keys F1
wait_for " Verifying...ok!"
ends_with_ctrl_c "$written"
blank_pager pager.bin
e2e_start 80 25 "'$build/k40eedi-sim' --pager pager.bin 2> stderr"
wait_for "[SP] SELECT"
keys F1
wait_for " Write to pager..."
keys C-c
wait_exit 130 20
terminal_restored
[ "$(sum pager.bin)" = "$(sum full.bin)" ] || fail "the write was cut short"
# The outcome the screen had no time to show is said once it has closed.
[ "$(cat "$work/stderr")" = "$written" ] || fail "stderr: $(cat "$work/stderr")"
e2e_end

# SIGINT at the 40th byte of the page writes: the same.
blank_pager pager.bin
e2e_start 80 25 "K40EEDI_SIM_SIGNAL_AT=INT:page-byte:40 '$build/k40eedi-sim' --fast --pager pager.bin 2> stderr"
wait_for "[SP] SELECT"
keys F1
wait_exit 130
terminal_restored
[ "$(cat "$work/stderr")" = "$written
k40eedi-sim: stopped by signal 2 (Interrupt)" ] || fail "stderr: $(cat "$work/stderr")"
[ "$(sum pager.bin)" = "$(sum full.bin)" ] || fail "the write was cut short"
echo "ok"
