#!/usr/bin/env bash
# --check-adapter through the stand-in of the back end's library, and on the simulator: with the
# pager's supply on the power line nothing moves (mhz_enable never rises) and the check says to
# remove the pager; with no supply each output is walked alone, named by its place on the
# connector, mhz_enable pulsed once, SDA looped back and the inputs shown, status 0; an SDA in
# that never reads the bus (the simulator's fault sda-open) fails the loopback and is named,
# status 1; without --step-ms Enter moves the check on. The port is given back at rest each time.
source "$(dirname "$0")/lib.sh"
cd "$work"

# check STATUS ENVIRONMENT [ARG...]: k40eedi --check-adapter on the stand-in, expecting STATUS,
# its input from $input (nothing by default), a trace of the lines in check.vcd.
check() {
  local want=$1 environment=$2 status=0
  shift 2
  : >calls.log
  rm -f check.vcd
  eval "$on_port $environment K40_STANDIN_TRACE=check.vcd '$build/k40eedi' $port_args" \
    "--check-adapter $*" <"${input:-/dev/null}" >out 2>err || status=$?
  [ "$status" = "$want" ] || fail "--check-adapter $*: status $status, expected $want: $(cat err)"
  ! grep "^misuse" calls.log || fail "--check-adapter used its port library against the manual"
  port_closed || fail "--check-adapter did not give the port back: $(tail -n 2 calls.log)"
}
rises() {  # how often mhz_enable rose in check.vcd
  awk '/^\$var/ && $5 == "mhz_enable" { id = $4 } id != "" && $0 == "1" id { n++ } END { print n + 0 }' check.vcd
}

# The pager in the adapter, its supply on the power line: refused before any output moves.
check 1 "" --step-ms 5
grep -qF "reads a supply at the start, before any output moves: remove the pager first" err ||
  fail "a supply was not refused: $(cat err)"
! grep -q '^  reset at' out || fail "an output moved with a supply on the power line: $(cat out)"
[ "$(rises)" = 0 ] || fail "mhz_enable rose with a supply on the power line"

# No supply: every output alone, in the order of the adapter's lines, then the loopback.
check 0 "K40_STANDIN_FAULTS=no-power" --step-ms 5
[ "$(grep -c '^  [a-z_A-Z0-9]* at .*(rest \(high\|low\)); a meter there shows' out)" = 9 ] ||
  fail "not nine outputs walked: $(cat out)"
[ "$(grep -o '^  [a-z_A-Z0-9]* at' out | awk '{ print $1 }' | tr '\n' ' ')" = \
  "reset SCL SDA clock data_enable write_data mhz_enable p09 p16 " ] || fail "the order: $(cat out)"
grep -qx "  SDA out low, SDA in reads low: ok" out && grep -qx "  SDA out high, SDA in reads high: ok" out ||
  fail "the loopback: $(cat out)"
[ "$(rises)" = 1 ] || fail "mhz_enable rose $(rises) times, not once"
[[ "$(tail -n 1 err)" == "k40eedi: adapter check passed: "* ]] || fail "the summary: $(cat err)"

# SDA in open: the loopback fails and names the line.
check 1 "K40_STANDIN_FAULTS='no-power sda-open'" --step-ms 5
[[ "$(tail -n 1 err)" == "k40eedi: adapter check failed: SDA out low, SDA in reads high: SDA in ("* ]] ||
  fail "an open SDA in: $(cat err)"

# An FT232H whose latency timer keeps another value than the program sets: a note, no failure.
if [ "${K40_E2E_BACKEND:-parport}" = ftdi ]; then
  check 0 "K40_STANDIN_FAULTS=no-power K40_FTDI_LATENCY=16" --step-ms 5
  grep -qxF "  note: the FT232H's latency timer reads 16 ms, not the 1 ms the program set, so each \
transfer waits 16 ms; plug the adapter in again, or check that no other driver (ftdi_sio) holds it" out ||
    fail "the latency timer: $(cat out)"
fi

# Without --step-ms each output and the live inputs wait for Enter.
printf '\n%.0s' $(seq 10) >enter
input=enter check 0 "K40_STANDIN_FAULTS=no-power"
input=/dev/null check 1 "K40_STANDIN_FAULTS=no-power"
grep -qF "standard input ended before the outputs were walked" err || fail "no Enter: $(cat err)"

# The simulator's adapter, with no pager in it.
if [ "${K40_E2E_BACKEND:-parport}" = parport ]; then
  "$build/k40eedi-sim" --fast --check-adapter --step-ms 5 </dev/null >out 2>err ||
    fail "the simulator's check: $(cat err)"
  grep -q '^  reset at DB-25 pin 2: low (rest high)' out || fail "the simulator's check: $(cat out)"
  status=0
  "$build/k40eedi-sim" --fast --check-adapter --step-ms 5 --fault sda-open </dev/null >out 2>err ||
    status=$?
  [ "$status" = 1 ] && grep -qF "SDA in (DB-25 pin 10) does not follow SDA out (DB-25 pin 4)" err ||
    fail "the simulator's sda-open: $status $(cat err)"
  for args in "--step-ms 5" "--check-adapter --read X.CFG" "--check-adapter 5001"; do
    status=0
    # shellcheck disable=SC2086
    "$build/k40eedi-sim" $args </dev/null >out 2>err || status=$?
    [ "$status" = 2 ] || fail "$args: status $status: $(cat err)"
  done
fi
echo "ok"
