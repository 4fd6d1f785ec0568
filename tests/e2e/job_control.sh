#!/usr/bin/env bash
# A job-control stop of the editor under an interactive shell. SIGTSTP raised in the middle of
# the first programming pulse of F1 waits for the end of the write: the program stops at the key
# wait that follows (its trace, under its temporary name until the end, by then holds nearly all of a whole write's), hands the terminal
# back to the shell, and fg brings back its screen with the outcome. At a key wait SIGTSTP stops it
# at once, as ncurses suspends a program; the program then goes on and exits normally.
source "$(dirname "$0")/lib.sh"

# The size of the trace of a whole F1 and a normal exit.
e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager whole.bin --trace whole.vcd"
wait_for "[SP] SELECT"
write_pager
leave_editor
e2e_end
whole=$(stat -c %s "$work/whole.vcd")

stops() { screen_text | grep -c "Stopped" || true; }
wait_stops() {
  local i
  for ((i = 0; i < 200; i++)); do [ "$(stops)" = "$1" ] && return 0; sleep 0.05; done
  fail "the shell never showed $1 stopped job(s)"
}
state() { awk '/^State:/ { print $2 }' "/proc/$(cat "$work/k40.pid")/status"; }

e2e_start 80 25 "PS1='shell> ' bash --norc --noprofile -i"
wait_for "shell>"
keys "K40EEDI_SIM_SIGNAL_AT=TSTP:mhz_enable-rise:1 sh -c 'echo \$\$ > k40.pid; exec \"$build/k40eedi-sim\" --fast --pager pager.bin --trace stop.vcd'" Enter
wait_for "[SP] SELECT"
keys F1
wait_stops 1
[ "$(state)" = T ] || fail "the program is not stopped: $(state)"
# The trace takes its name when the program ends; until then it grows under a temporary name.
at_stop=$(cat "$work"/stop.vcd.tmp-k40-* | wc -c)
((at_stop * 10 > whole * 9)) || fail "stopped in the middle of the write: trace $at_stop of $whole bytes"
keys "fg" Enter
wait_for " Verifying...ok!"
kill -TSTP "$(cat "$work/k40.pid")"
wait_stops 2
[ "$(state)" = T ] || fail "the program did not stop at the key wait: $(state)"
keys "fg" Enter
wait_for " Verifying...ok!"
keys Space
wait_for "[SP] SELECT"
keys Escape
wait_for "Exit? (Y/N)"
keys y
wait_for "shell>"
keys "exit" Enter
wait_exit 0
cmp -s "$work/pager.bin" "$work/whole.bin" || fail "the pager does not hold the whole write"
echo "ok"
