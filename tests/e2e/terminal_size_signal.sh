#!/usr/bin/env bash
# A terminal smaller than 80 x 25 gets a clear message and the screen comes back once it is large
# enough; SIGTERM restores the terminal and ends the program with a message.
source "$(dirname "$0")/lib.sh"

e2e_start 70 20 "'$build/k40eedi-sim' 2> '$work/stderr'"
wait_for "enlarge the window to 80 x 25."; wait_for "Ctrl-C leaves."
tmux -L "$sock" resize-window -t e2e -x 80 -y 25
wait_for "P.1 CAP CODE"
pane=$(tmux -L "$sock" display -p -t e2e '#{pane_pid}')
pid=$(pgrep -P "$pane" -f k40eedi-sim | head -1)
[ -n "$pid" ] || fail "no process"
kill -TERM "$pid"
wait_exit 143
grep -q "^k40eedi-sim: stopped by signal 15" "$work/stderr" || fail "no message on stderr"
echo "ok"
