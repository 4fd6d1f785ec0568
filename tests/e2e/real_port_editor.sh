#!/usr/bin/env bash
# build/k40eedi itself, in an 80 x 25 tmux pane, on a stand-in for its port library that puts the
# simulated adapter and pager behind the IEEE 1284 line values: F1 on the defaults leaves the pager
# holding exactly what k40eedi-sim's F1 leaves, F2 reads back what k40eedi-sim wrote, a stuck
# EEPROM bit gives "fail!", and every library call is one the manual allows.
source "$(dirname "$0")/lib.sh"

menu="[SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT"

# The defaults written through the real port, then through the simulator: the same pager.
e2e_start 80 25 "$on_port K40_STANDIN_PAGER=real.bin '$build/k40eedi' $port_args"
wait_for "$menu"
keys F1
wait_for " Write to pager..."
wait_for " Verifying...ok!" 30
keys Space
wait_for "$menu"
leave_editor
e2e_end
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager sim.bin"
wait_for "$menu"
keys F1
wait_for " Verifying...ok!"
keys Space
wait_for "$menu"
leave_editor
[ "$(stat -c %s "$work/real.bin")" = 370 ] || fail "the pager file of k40eedi is not 370 bytes"
cmp -s "$work/real.bin" "$work/sim.bin" || fail "k40eedi wrote another pager than k40eedi-sim"
port_taken || fail "the port was never taken"
port_closed || fail "the port was not given back at the end: $(tail -n 2 "$work/calls.log")"

# k40eedi-sim writes another address 1; k40eedi reads it from the pager with F2.
e2e_end
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager edited.bin"
wait_for "PN          : 2004000"
keys -l 1234560
wait_for "PN          : 1234560         2004008"
keys F1
wait_for " Verifying...ok!"
keys Space
leave_editor
e2e_end
e2e_start 80 25 "$on_port K40_STANDIN_PAGER=edited.bin '$build/k40eedi' $port_args"
wait_for "PN          : 2004000         2004008"
keys F2
wait_for "PN          : 1234560         2004008" 30
wait_for "$menu"
screen_text | grep -qF "error" && fail "the read reported an error"
leave_editor
cmp -s "$work/edited.bin" "$work/real.bin" && fail "the pager file did not keep the edited address"

# Two bits of one EEPROM byte that cannot be written: the write's check fails.
e2e_end
e2e_start 80 25 "$on_port K40_STANDIN_FAULTS=stuck-bits '$build/k40eedi' $port_args"
wait_for "$menu"
keys F1
wait_for " Verifying...fail!" 30
keys Space
wait_for "$menu"
leave_editor

! grep "^misuse" "$work/calls.log" || fail "k40eedi used its port library against the manual"
echo "ok"
