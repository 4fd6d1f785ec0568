# Shared helpers of the end-to-end tests: a private tmux server, a pane of a given size, and
# polling of the pane's text. Source it; call e2e_start with the pane size and the command.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
build=$(cd "$build" && pwd)
sock="k40e2e-$$-$RANDOM"
work=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# The backups of every write go to the scratch folder, never under $HOME.
export XDG_STATE_HOME="$work/state"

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
# may follow. The stand-ins for libftdi1 and libgpiod come too, with no FT232H and no GPIO chip,
# so that the machine's own USB and GPIO never count. A sanitizer's runtime then no longer comes
# first, which it accepts when told.
standin="$build/libieee1284-standin.so"
ftdi_standin="$build/libftdi1-standin.so"
gpio_standin="$build/libgpiod-standin.so"
# The back ends of the build (K40_E2E_BACKENDS, from CMakeLists.txt; all three where unset), each
# with its stand-in.
backends=${K40_E2E_BACKENDS-parport ftdi gpio}
has_backend() { [[ " $backends " == *" $1 "* ]]; }
preloaded=""
has_backend parport && preloaded+=" $standin"
has_backend ftdi && preloaded+=" $ftdi_standin"
has_backend gpio && preloaded+=" $gpio_standin"
# A script that checks what the transfers do, not how long they take, sets e2e_clock=virtual
# before it sources this file: the stand-in for the monotonic clock (tests/standin/
# virtual_clock.cpp) comes first, and every wait of k40eedi and of the simulated chips takes no
# real time, each as long as before on that clock.
clock_standin=""
[ "${e2e_clock:-}" = virtual ] && clock_standin="$build/libclock-standin.so "
preload="LD_PRELOAD='$clock_standin${preloaded# }'"
asan_order="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
on_standin="$preload K40_FTDI_DEVICES= K40_GPIO_CHIPS= K40_STANDIN_LOG='$work/calls.log'"
on_standin+=" $asan_order"
# The same with the stand-in for libftdi1 and its FT232H K40A0001 (K40_FTDI_* settings may
# follow), and no parallel port.
on_ftdi_standin="$preload K40_STANDIN_PORTS= K40_GPIO_CHIPS="
on_ftdi_standin+=" K40_STANDIN_LOG='$work/calls.log'"
on_ftdi_standin+=" $asan_order"
# The same with the stand-in for libgpiod and its Raspberry Pi 4's chips, the adapter on the
# header's gpiochip0 (K40_GPIO_* settings may follow), and no other port.
on_gpio_standin="$preload K40_STANDIN_PORTS= K40_FTDI_DEVICES="
on_gpio_standin+=" K40_STANDIN_LOG='$work/calls.log'"
on_gpio_standin+=" $asan_order"

# The back end the real-port scripts run build/k40eedi on, from the table in CMakeLists.txt
# (K40_E2E_BACKEND): "parport", the stand-in for libieee1284 at parport0, "ftdi", the stand-in
# for libftdi1 with its FT232H, or "gpio", the stand-in for libgpiod with the Pi's header. on_port
# is the environment, port_args the options that pick the port, port_taken checks that the call
# log shows the port taken, and port_closed that it ends with the port given back.
case ${K40_E2E_BACKEND:-parport} in
  parport) on_port=$on_standin port_args="" taking="claim parport0"
    closing="release parport0 close parport0 " ;;
  ftdi) on_port=$on_ftdi_standin port_args="--port ftdi" taking="open K40A0001"
    closing="at rest close K40A0001 " ;;
  gpio) on_port=$on_gpio_standin port_args="--port gpio"
    taking="request gpiochip0 output 17 27 22 23 24 25 12 16 26 by k40eedi"
    closing="release gpiochip0 13 close gpiochip0 " ;;
  *) echo "unknown back end ${K40_E2E_BACKEND}" >&2; exit 1 ;;
esac
port_taken() { grep -qxF "$taking" "$work/calls.log"; }
port_closed() { [ "$(tail -n 2 "$work/calls.log" | tr '\n' ' ')" = "$closing" ]; }

# terminal_restored: after the program has ended, the pane is back on its own screen and its
# terminal modes are those it had before the program.
terminal_restored() {
  [ "$(tmux -L "$sock" display -p -t e2e '#{alternate_on}')" = 0 ] ||
    fail "the terminal is still on the program's screen"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal's modes were not restored"
}

# leave_editor: Esc and y at the menu line; the program ends with status 0.
leave_editor() {
  keys Escape
  wait_for "Exit? (Y/N)"
  keys y
  wait_exit 0
}

# write_pager: F1 at the editor's menu line, until the write is verified and the menu line is
# back. The menu line's message drops keys typed ahead, so one key at a time.
write_pager() {
  keys F1
  wait_for " Verifying...ok!"
  keys Space
  wait_for "[SP] SELECT"
}

# edited_pager FILE: k40eedi-sim's editor writes the pager file FILE with the PN of address 1
# changed to 1234560, and ends.
edited_pager() {
  e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager $1"
  wait_for "PN          : 2004000         2004008"
  keys -l 1234560
  wait_for "PN          : 1234560         2004008"
  write_pager
  leave_editor
}

# sim_read PAGER FILE: k40eedi-sim's batch read of the pager file PAGER into FILE, in $work.
sim_read() {
  (cd "$work" && "$build/k40eedi-sim" --fast --pager "$1" --read "$2" </dev/null 2>sim.err) ||
    fail "the simulator's batch read failed: $(cat "$work/sim.err")"
}

# blank_pager FILE: a pager file whose image is all 0xFF and whose arrays are all 0, so that
# what a write changes shows.
blank_pager() { { head -c 256 /dev/zero | tr '\0' '\377'; head -c 114 /dev/zero; } > "$work/$1"; }

# run_on ENVIRONMENT [NAME=VALUE...] -- [ARGUMENT...]: build/k40eedi in $work on ENVIRONMENT (one
# of the on_* above, or on_port), without a terminal; starts a fresh call log and sets status,
# out and err.
run_on() {
  local environment=$1 settings=()
  shift
  while [ "$1" != -- ]; do settings+=("$1"); shift; done
  shift
  rm -f "$work/calls.log"
  set +e
  (cd "$work" && eval "env $environment" '"${settings[@]}" "$build/k40eedi" "$@"' \
    </dev/null >"$work/out" 2>"$work/err")
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# expect STATUS STDOUT STDERR: the outcome of the last run_on.
expect() {
  [ "$status" = "$1" ] || fail "exit status $status, expected $1 (stderr: $err)"
  [ "$out" = "$2" ] || fail "stdout: '$out', expected '$2'"
  [ "$err" = "$3" ] || fail "stderr: '$err', expected '$3'"
}

# standin_complete STANDIN PREFIX LIBRARY: build/k40eedi imports some LIBRARY function (named
# PREFIX...), and the stand-in STANDIN provides every one it imports.
standin_complete() {
  objdump -T "$1" | awk '$4 == ".text" { print $NF }' | sort >"$work/provided"
  objdump -T "$build/k40eedi" | awk -v prefix="^$2" '/\*UND\*/ && $NF ~ prefix { print $NF }' |
    sort >"$work/used"
  [ -s "$work/used" ] || fail "k40eedi imports no $3 function"
  local missing
  missing=$(comm -23 "$work/used" "$work/provided")
  [ -z "$missing" ] || fail "the stand-in lacks: $missing"
}
