#!/usr/bin/env bash
# The array programmer of the real binary in an 80 x 25 tmux pane, on a pager kept in a file:
# the screen appears, a bit is toggled, F1 writes with "ok!", Esc y ends with status 0; the next
# run reads the same bits back from the pager file with F2.
source "$(dirname "$0")/lib.sh"

zeros=00000000000000000000000000000000000000
edited=01000000000000000000000000000000000000

e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager pager.bin 5001"
wait_for "- PCF5001 EEPROM PROGRAMMER -"
wait_for "Bit    : 01234567890123456789012345678901234567"
wait_for "Array 3: $zeros"
wait_for "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT"
[ "$(stat -c %s "$work/pager.bin")" = 370 ] || fail "the pager file was not created with 370 bytes"
factory=$(od -An -v -tx1 "$work/pager.bin")
keys Right Space
wait_for "Array 1: $edited"
keys F1
wait_for "Verifying...ok!"
keys Right  # only brings back the menu line
wait_for "[SP] SELECT"
leave_editor
[ "$(stat -c %s "$work/pager.bin")" = 370 ] || fail "the pager file is not 370 bytes after the run"
[ "$(od -An -v -tx1 "$work/pager.bin")" != "$factory" ] || fail "the pager file did not change"

# A second run on the same pager file reads back what the first one wrote; its lines are traced.
e2e_end
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager pager.bin --trace trace.vcd 5001"
wait_for "Array 1: $zeros"
keys F2
wait_for "Read from PCF5001...ok!"
wait_for "Array 1: $edited"
wait_for "Array 2: $zeros"
wait_for "Array 3: $zeros"
keys Escape
wait_for "[SP] SELECT"
keys Escape
wait_for "Exit? (Y/N)"
keys Y
wait_exit 0
grep -q '^\$enddefinitions' "$work/trace.vcd" || fail "the trace has no header"
[ "$(grep -c '^#' "$work/trace.vcd")" -gt 100 ] || fail "the trace holds too few changes"
# Beside the trace, the chips' list of the rules the drivers broke: none.
[ "$(head -n 1 "$work/trace.violations.txt")" = "0 violations" ] ||
  fail "the violations file beside the trace does not report 0 violations"

# --speed paces the array programmer (High 1 unless it names another): the programming pulses of
# a write, measured on mhz_enable in the trace (timescale 100 ns), last about 2.2 ms at High 1
# and the interval timer's 10.0 ms at Interrupt.
pulses() {  # the programming pulses of the trace $1 in units of 100 ns, one a line
  awk '/^\$var/ && $5 == "mhz_enable" { id = $4 } /^#/ { t = substr($0, 2) }
       id != "" && $0 == "1" id { up = t } id != "" && $0 == "0" id && up != "" { print t - up; up = "" }' "$1"
}
for speed in "" "--speed Interrupt"; do
  e2e_end
  rm -f "$work/pace.vcd"
  e2e_start 80 25 "'$build/k40eedi-sim' --fast --trace pace.vcd $speed 5001"
  wait_for "Array 1: $zeros"
  keys F1
  wait_for "Verifying...ok!"
  keys Escape
  wait_for "[SP] SELECT"
  leave_editor
  [ "$(pulses "$work/pace.vcd" | wc -l)" = 6 ] || fail "$speed: not two pulses per array"
  if [ -z "$speed" ]; then low=15000 high=30000; else low=99000 high=101000; fi
  pulses "$work/pace.vcd" | awk -v low=$low -v high=$high '$1 < low || $1 > high { exit 1 }' ||
    fail "${speed:-the default speed}: pulses of $(pulses "$work/pace.vcd" | tr '\n' ' ')x 100 ns"
done

# The faults reach the hardware: without a decoder the write fails, without power nothing starts.
e2e_end
e2e_start 80 25 "'$build/k40eedi-sim' --fast --fault no-decoder 5001 2> stderr"
wait_for "Array 1: $zeros"
keys Space F1
wait_for "Verifying...fail!"
wait_for "Array 1: 10000000000000000000000000000000000000"
keys Escape
wait_for "[SP] SELECT"
leave_editor
[ "$(cat "$work/stderr")" = "k40eedi-sim: 5001 F1 write: fail!: no answer from the decoder (it \
reads all 0); check the clip on the pager, the pager's supply and the adapter's wiring" ] ||
  fail "the failure is not listed: $(cat "$work/stderr")"
e2e_end
e2e_start 80 25 "'$build/k40eedi-sim' --fast --no-power 5001"
wait_for "Array 1: $zeros"
keys Right Space
wait_for "Array 1: 01000000000000000000000000000000000000"
keys F2
wait_for "No power supply error!"
keys Space  # back to the bits, as they were
wait_for "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT"
screen_text | grep -qF "Array 1: 01000000000000000000000000000000000000" || fail "the bits were lost"
leave_editor

# A run ended by SIGTERM still keeps what it wrote to the pager.
e2e_end
e2e_start 80 25 "sh -c 'echo \$\$ > sim.pid; exec \"$build/k40eedi-sim\" --fast --pager pager.bin 5001'"
wait_for "Array 1: $zeros"
keys Right Right Space
wait_for "Array 1: 00100000000000000000000000000000000000"
keys F1
wait_for "Verifying...ok!"
kill -TERM "$(cat "$work/sim.pid")"
wait_exit 143
array1=$(od -An -v -tu1 -j 256 -N 38 "$work/pager.bin" | tr -d ' \n')
[ "$array1" = 00100000000000000000000000000000000000 ] || fail "array 1 in the pager file: $array1"
[ -z "$(find "$work" -name 'pager.bin.tmp*')" ] || fail "a temporary file was left behind"
echo "ok"
