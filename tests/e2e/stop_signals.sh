#!/usr/bin/env bash
# A signal in the middle of a write, raised by the simulated adapter at an exact event of the
# lines: the program brings the adapter to rest, restores the terminal, saves the pager file,
# says what it cut short and ends with 128 + the signal. The pager then holds no page written in
# part. A terminal that goes away (the pane killed) ends the program the same way.
source "$(dirname "$0")/lib.sh"

image() { od -An -v -tx1 -j "${2:-0}" -N "${3:-256}" "$work/$1" | tr -d ' \n'; }

# The last level of every line in a trace, as NAME=LEVEL lines.
final_levels() {
  awk '$1 == "$var" { name[$4] = $5 }
       /^[01].$/ { level[substr($0, 2, 1)] = substr($0, 1, 1) }
       END { for (id in name) print name[id] "=" level[id] }' "$work/$1" | sort | tr '\n' ' '
}
at_rest="SCL=1 SDA=1 clock=0 data_enable=1 mhz_enable=0 p09=1 p16=0 pin10=1 pin11=1 power=1 reset=1 sda_out=1 write_data=1 "

# signalled_write EVENT STATUS TRACE: F1 on a blank pager.bin, the signal raised at EVENT, the
# lines traced to TRACE and stderr kept; the program ends with STATUS, the terminal restored.
signalled_write() {
  blank_pager pager.bin
  e2e_start 80 25 "K40EEDI_SIM_SIGNAL_AT=$1 '$build/k40eedi-sim' --fast --pager pager.bin --trace $3 2> stderr"
  wait_for "[SP] SELECT"
  keys F1
  wait_exit "$2"
  terminal_restored
}

# What a whole write leaves in the pager.
blank_pager full.bin
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager full.bin"
wait_for "[SP] SELECT"
keys F1
wait_for " Verifying...ok!"
keys Escape
wait_for "[SP] SELECT"
leave_editor
e2e_end

# SIGHUP at the acknowledge of the 40th data byte, the last of page 4: pages 0-3 are written,
# page 4 and the rest keep what they held.
signalled_write HUP:page-byte:40 129 hup.vcd
grep -qxF "k40eedi-sim: stopped by signal 1 (Hangup); interrupted during the write: the pager may hold a partial configuration; write it again" "$work/stderr" ||
  fail "stderr: $(cat "$work/stderr")"
[ "$(image pager.bin 0 32)" = "$(image full.bin 0 32)" ] || fail "pages 0-3 were not written"
[ "$(image pager.bin 32 224)" = "$(printf 'ff%.0s' $(seq 224))" ] || fail "page 4 or a later one was written"
[ "$(image full.bin 32 8)" != ffffffffffffffff ] || fail "page 4 would not show a partial write"
[ "$(final_levels hup.vcd)" = "$at_rest" ] || fail "the trace ends with: $(final_levels hup.vcd)"
[ -z "$(find "$work" -name 'pager.bin.tmp*')" ] || fail "a temporary file was left behind"
e2e_end

# SIGTERM at the third rise of mhz_enable, the first pulse of decoder array 2: the image and
# array 1 are written, arrays 2 and 3 keep what they held.
signalled_write TERM:mhz_enable-rise:3 143 term.vcd
grep -qF "k40eedi-sim: stopped by signal 15 (Terminated); interrupted during the write" "$work/stderr" ||
  fail "stderr: $(cat "$work/stderr")"
[ "$(image pager.bin 0 294)" = "$(image full.bin 0 294)" ] || fail "the image and array 1 were not written"
[ "$(image pager.bin 294 76)" = "$(printf '00%.0s' $(seq 76))" ] || fail "array 2 or 3 was written"
[ "$(final_levels term.vcd)" = "$at_rest" ] || fail "the trace ends with: $(final_levels term.vcd)"
e2e_end

# A bad event is refused before the screen.
e2e_start 80 25 "K40EEDI_SIM_SIGNAL_AT=TERM:nothing-rise:1 '$build/k40eedi-sim' 2> stderr"
wait_exit 2
grep -qF "K40EEDI_SIM_SIGNAL_AT" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
e2e_end

# The terminal goes away after a write: the pager is saved as the program ends.
blank_pager pager.bin
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager pager.bin"
wait_for "[SP] SELECT"
keys F1
wait_for " Verifying...ok!"
tmux -L "$sock" kill-pane -t e2e
for ((i = 0; i < 100; i++)); do
  [ "$(image pager.bin 0 370)" = "$(image full.bin 0 370)" ] && break
  sleep 0.05
done
[ "$(image pager.bin 0 370)" = "$(image full.bin 0 370)" ] || fail "the pager was not saved"
echo "ok"
