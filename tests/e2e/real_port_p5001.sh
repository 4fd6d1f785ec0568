#!/usr/bin/env bash
# The array programmer of build/k40eedi, in an 80 x 25 tmux pane, on a stand-in for its port library
# with the simulated pager behind it: a toggled bit goes out with F1 and "ok!", lands in the pager
# file, and comes back with F2 in the next run; without a decoder F1 says "fail!". The second run
# is traced: every line ends at its rest level.
source "$(dirname "$0")/lib.sh"

zeros=00000000000000000000000000000000000000
edited=00010000000000000000000000000000000000

# A pager file of the simulated pager's factory content, to know what F1 replaces.
(cd "$work" && "$build/k40eedi-sim" --fast --pager pager.bin --no-backup --read x.cfg 2>/dev/null) ||
  fail "the simulator made no pager file"
cp "$work/pager.bin" "$work/held.bin"
e2e_start 80 25 "$on_port K40_STANDIN_PAGER=pager.bin '$build/k40eedi' $port_args 5001"
wait_for "- PCF5001 EEPROM PROGRAMMER -"
wait_for "Array 1: $zeros"
keys Right Right Right Space
wait_for "Array 1: $edited"
keys F1
wait_for "Verifying...ok!" 30
keys Right
wait_for "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT"
leave_editor
array1=$(od -An -v -tu1 -j 256 -N 38 "$work/pager.bin" | tr -d ' \n')
[ "$array1" = "$edited" ] || fail "array 1 in the pager file: $array1"
# F1 kept the three arrays the decoder held before, as three rows of digits.
kept=$(ls "$XDG_STATE_HOME"/k40eedi/backups/*.TXT)
[ "$(wc -l <<<"$kept")" = 1 ] || fail "F1 kept $(wc -l <<<"$kept") array backups"
for n in 0 1 2; do
  od -An -v -tu1 -j $((256 + 38 * n)) -N 38 "$work/held.bin" | tr -d ' \n'
  echo
done | cmp -s - "$kept" || fail "the array backup is not what the decoder held: $(cat "$kept")"

e2e_end
e2e_start 80 25 "$on_port K40_STANDIN_PAGER=pager.bin K40_STANDIN_TRACE=trace.vcd" \
  "'$build/k40eedi' $port_args 5001"
wait_for "Array 1: $zeros"
keys F2
wait_for "Read from PCF5001...ok!" 30
wait_for "Array 1: $edited"
keys Escape
wait_for "[SP] SELECT"
leave_editor
# The trace's last value of each line: the decoder's lines at rest (clock low, data_enable high,
# write_data high, mhz_enable low, p09 high, p16 low).
declare -A id
while read -r _ _ _ code name _; do id[$name]=$code; done < <(grep '^\$var' "$work/trace.vcd")
for want in clock=0 data_enable=1 write_data=1 mhz_enable=0 p09=1 p16=0; do
  line=${want%=*}
  code=${id[$line]:-}
  [ -n "$code" ] || fail "the trace has no line $line"
  last=$(awk -v c="$code" 'substr($0, 2) == c && /^[01]/ { v = substr($0, 1, 1) } END { print v }' \
    "$work/trace.vcd")
  [ "$last" = "${want#*=}" ] || fail "$line ends at '$last', not at rest"
done
[ "$(head -n 1 "$work/trace.violations.txt")" = "0 violations" ] ||
  fail "the read broke the decoder's rules: $(cat "$work/trace.violations.txt")"

e2e_end
e2e_start 80 25 "$on_port K40_STANDIN_FAULTS=no-decoder '$build/k40eedi' $port_args 5001"
wait_for "Array 1: $zeros"
keys Space F1
wait_for "Verifying...fail!" 30
keys Escape
wait_for "[SP] SELECT"
leave_editor

! grep "^misuse" "$work/calls.log" || fail "k40eedi used its port library against the manual"
echo "ok"
