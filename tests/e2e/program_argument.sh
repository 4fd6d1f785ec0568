#!/usr/bin/env bash
# The program's own argument after the options, in an 80 x 25 tmux pane: 500 is not 5001 and runs
# the editor; after "--" 5001 still runs the array programmer; 5001 before an option makes that
# option an argument of the program, which ignores it.
source "$(dirname "$0")/lib.sh"

run_until() {  # run_until TEXT ARGUMENT...: starts k40eedi-sim, waits for TEXT, leaves with Esc y
  local text=$1
  shift
  rm -f "$work/status"
  tmux -L "$sock" kill-session -t e2e 2>/dev/null || true
  e2e_start 80 25 "'$build/k40eedi-sim' $*"
  wait_for "$text"
  keys Escape
  wait_for "Exit? (Y/N)"
  keys y
  wait_exit 0
}
run_until "P.1 CAP CODE" --fast 500
run_until "- PCF5001 EEPROM PROGRAMMER -" --fast -- 5001
run_until "- PCF5001 EEPROM PROGRAMMER -" 5001 --bogus
echo "ok"
