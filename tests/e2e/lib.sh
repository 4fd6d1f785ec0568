# Shared helpers of the end-to-end tests: a private tmux server, a pane of a given size, and
# polling of the pane's text. Source it; call e2e_start with the pane size and the command.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
build=$(cd "$build" && pwd)
sock="k40e2e-$$-$RANDOM"
work=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane ---" >&2
  tmux -L "$sock" capture-pane -p -t e2e >&2 2>/dev/null || true
  exit 1
}

# e2e_start COLUMNS ROWS COMMAND: runs COMMAND in a new pane; its exit status lands in
# $work/status, the terminal's modes before and after it in $work/stty.before and stty.after.
e2e_start() {
  local cols=$1 rows=$2
  shift 2
  rm -f "$work/status" "$work/stty.before" "$work/stty.after"
  # The server stays when the session ends, so that the next session never meets it shutting down.
  tmux -L "$sock" -f /dev/null new-session -d -s e2e -x "$cols" -y "$rows" \
    "cd '$work' && stty -g > stty.before; TERM=xterm-256color $*; s=\$?; stty -g > stty.after; echo \$s > status; sleep 30" \; \
    set-option -s exit-empty off
}

# e2e_end: ends the pane of the last e2e_start, so that the next one can begin.
e2e_end() { tmux -L "$sock" kill-session -t e2e 2>/dev/null || true; }

screen_text() { tmux -L "$sock" capture-pane -p -t e2e; }

# wait_for TEXT [SECONDS]: waits until the pane shows TEXT.
wait_for() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    screen_text | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "the pane never showed: $text"
}

keys() { tmux -L "$sock" send-keys -t e2e "$@"; }

# wait_exit STATUS [SECONDS]: waits for the program to end with STATUS.
wait_exit() {
  local want=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$work/status" ]; then
      local got
      got=$(cat "$work/status")
      [ "$got" = "$want" ] || fail "exit status $got, expected $want"
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end"
}

# The environment that runs build/k40eedi on the stand-in for libieee1284 (tests/standin), with
# the simulated pager behind it and its calls logged to $work/calls.log; K40_STANDIN_* settings
# may follow. The stand-in for libftdi1 comes too, with no FT232H, so that the machine's own USB
# never counts. A sanitizer's runtime then no longer comes first, which it accepts when told.
standin="$build/libieee1284-standin.so"
ftdi_standin="$build/libftdi1-standin.so"
asan_order="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
on_standin="LD_PRELOAD='$standin $ftdi_standin' K40_FTDI_DEVICES= K40_STANDIN_LOG='$work/calls.log'"
on_standin+=" $asan_order"
# The same with the stand-in for libftdi1 and its FT232H K40A0001 (K40_FTDI_* settings may
# follow), and no parallel port.
on_ftdi_standin="LD_PRELOAD='$standin $ftdi_standin' K40_STANDIN_PORTS="
on_ftdi_standin+=" K40_STANDIN_LOG='$work/calls.log'"
on_ftdi_standin+=" $asan_order"

# The back end the real-port scripts run build/k40eedi on, from the table in CMakeLists.txt
# (K40_E2E_BACKEND): "parport", the stand-in for libieee1284 at parport0, or "ftdi", the stand-in
# for libftdi1 with its FT232H. on_port is the environment, port_args the options that pick the
# port, and port_closed checks that the call log ends with the port given back.
case ${K40_E2E_BACKEND:-parport} in
  parport) on_port=$on_standin port_args="" closing="release parport0 close parport0 " ;;
  ftdi) on_port=$on_ftdi_standin port_args="--port ftdi" closing="at rest close K40A0001 " ;;
  *) echo "unknown back end ${K40_E2E_BACKEND}" >&2; exit 1 ;;
esac
port_closed() { [ "$(tail -n 2 "$work/calls.log" | tr '\n' ' ')" = "$closing" ]; }

# terminal_restored: after the program has ended, the pane is back on its own screen and its
# terminal modes are those it had before the program.
terminal_restored() {
  [ "$(tmux -L "$sock" display -p -t e2e '#{alternate_on}')" = 0 ] ||
    fail "the terminal is still on the program's screen"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal's modes were not restored"
}
