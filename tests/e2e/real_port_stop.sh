#!/usr/bin/env bash
# build/k40eedi on a stand-in for its port library, stopped by SIGTERM in the middle of a write: it
# brings the adapter to rest, restores the terminal, releases and closes the port (which keeps the
# pager), says under its own name what was cut short and ends with 143. The pager holds every
# page either as written or as it was, none in part, and the trace ends with every line at rest.
source "$(dirname "$0")/lib.sh"

blank_pager() { { head -c 256 /dev/zero | tr '\0' '\377'; head -c 114 /dev/zero; } > "$work/$1"; }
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
e2e_start 80 25 "$on_port K40_STANDIN_PAGER=pager.bin K40_STANDIN_TRACE=stop.vcd sh -c 'echo \$\$ > k40.pid; exec \"$build/k40eedi\" $port_args' 2> stderr"
wait_for "[SP] SELECT"
keys F1
wait_for " Write to pager..."
sleep 1.2  # past the decoder's reset, into the EEPROM's pages
kill -TERM "$(cat "$work/k40.pid")"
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
final=$(awk '$1 == "$var" { name[$4] = $5 }
             /^[01].$/ { level[substr($0, 2, 1)] = substr($0, 1, 1) }
             END { for (id in name) print name[id] "=" level[id] }' "$work/stop.vcd" | sort | tr '\n' ' ')
[ "$final" = "SCL=1 SDA=1 clock=0 data_enable=1 mhz_enable=0 p09=1 p16=0 pin10=1 pin11=1 power=1 reset=1 sda_out=1 write_data=1 " ] ||
  fail "the trace ends with: $final"
echo "ok"
