#!/usr/bin/env bash
# build/k40eedi on a stand-in for its port library, stopped by SIGTERM in the middle of a write
# (the stand-in raises it at an event of the lines): it brings the adapter to rest, restores the
# terminal, releases and closes the port (which keeps the pager), says under its own name what was
# cut short and ends with 143. The pager holds every page either as written or as it was, none in
# part, the first pages written and the last not, and the trace ends with every line at rest.
# Its batch write is cut the same way by SIGQUIT, and SIGINT lets it run to its result line.
source "$(dirname "$0")/lib.sh"

page() { od -An -v -tx1 -j $((8 * $2)) -N 8 "$work/$1" | tr -d ' \n'; }

# What a whole write leaves in the pager.
blank_pager full.bin
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager full.bin"
wait_for "[SP] SELECT"
keys F1
wait_for " Verifying...ok!"
keys C-c
wait_exit 130
e2e_end

blank_pager pager.bin
# The signal comes at the acknowledge clock of the 40th data byte of the EEPROM's page writes, as
# the port's lines show it: in the fifth page, past the decoder's reset.
e2e_start 80 25 "$on_port K40_STANDIN_PAGER=pager.bin K40_STANDIN_TRACE=stop.vcd K40_STANDIN_SIGNAL_AT=TERM:page-byte:40 '$build/k40eedi' $port_args 2> stderr"
wait_for "[SP] SELECT"
keys F1
wait_exit 143
terminal_restored
grep -qxF "k40eedi: stopped by signal 15 (Terminated); interrupted during the write: the pager may hold a partial configuration; write it again" "$work/stderr" ||
  fail "stderr: $(cat "$work/stderr")"
port_closed || fail "the port was not given back: $(tail -n 2 "$work/calls.log")"
for ((p = 0; p < 32; p++)); do
  got=$(page pager.bin $p)
  [ "$got" = "$(page full.bin $p)" ] || [ "$got" = ffffffffffffffff ] ||
    fail "page $p is written in part: $got"
done
[ "$(page pager.bin 0)" = "$(page full.bin 0)" ] || fail "the first page was not written"
[ "$(page pager.bin 31)" = ffffffffffffffff ] || fail "the write went on to the last page"
final_levels() {
  awk '$1 == "$var" { name[$4] = $5 }
       /^[01].$/ { level[substr($0, 2, 1)] = substr($0, 1, 1) }
       END { for (id in name) print name[id] "=" level[id] }' "$work/$1" | sort | tr '\n' ' '
}
at_rest="SCL=1 SDA=1 clock=0 data_enable=1 mhz_enable=0 p09=1 p16=0 pin10=1 pin11=1 power=1 reset=1 sda_out=1 write_data=1 "
[ "$(final_levels stop.vcd)" = "$at_rest" ] || fail "the trace ends with: $(final_levels stop.vcd)"

# batch_signalled SIGNAL STATUS: a batch write of what the editor wrote, on the real clock, sent
# SIGNAL once its image is on its way; it must end with STATUS and release and close the port.
# (Through the parallel port, in a build that has it.)
has_backend parport || { echo "ok"; exit 0; }
cd "$work"
batch_signalled() {
  blank_pager batch.bin
  : >calls.log
  eval "$on_standin K40_STANDIN_PAGER=batch.bin K40_STANDIN_TRACE=batch.vcd exec '$build/k40eedi' --write written.cfg" </dev/null 2>err &
  local pid=$! i status=0
  for ((i = 0; i < 200; i++)); do grep -q 'write: image' err && break; sleep 0.02; done
  sleep 0.2
  kill -"$1" "$pid"
  wait "$pid" || status=$?
  [ "$status" = "$2" ] || fail "k40eedi --write sent SIG$1: status $status, expected $2: $(cat err)"
  tail -n 2 calls.log | tr '\n' ' ' | grep -qx "release parport0 close parport0 " ||
    fail "k40eedi --write sent SIG$1 did not release and close the port: $(tail -n 2 calls.log)"
  [ "$(final_levels batch.vcd)" = "$at_rest" ] || fail "SIG$1: the trace ends with: $(final_levels batch.vcd)"
}
"$build/k40eedi-sim" --fast --pager full.bin --read written.cfg </dev/null 2>/dev/null ||
  fail "the simulator could not read what its editor wrote"

batch_signalled QUIT 131
grep -qxF "k40eedi: stopped by signal 3 (Quit); interrupted during the write: the pager may hold a partial configuration; write it again" err ||
  fail "SIGQUIT: stderr: $(cat err)"

batch_signalled INT 130
grep -qxF "k40eedi: interrupted: stopping once the write and its read-back have ended" err ||
  fail "SIGINT was not told at once: $(cat err)"
[ "$(tail -n 1 err)" = "k40eedi: written and verified" ] || fail "SIGINT cut the write: $(cat err)"
cmp -s batch.bin full.bin || fail "after SIGINT the pager does not hold the whole write"
echo "ok"
