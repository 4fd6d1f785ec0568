#!/usr/bin/env bash
# The simulated pager's traces stay byte for byte what they were: the VCD traces and violation
# lists (virtual clock) of one F1 and one F2 in each personality, and of batch writes and reads
# stopped by a signal at events of each stage, are made afresh and their SHA-256 sums compared
# with tests/fixtures/traces/SUMS. Every run starts from a new pager file (the factory content);
# the batch writes send tests/fixtures/cfg/every-field.cfg, each after the read of its backup
# (into the scratch XDG_STATE_HOME of lib.sh). A refactoring of the drivers, the
# delays, the simulator or the stop path keeps every sum.
#
# When a change is meant to alter the traces (a timing, the order of line changes, the trace's
# header), this test fails and keeps the new traces in BUILD_DIR/traces/. Compare them with those
# of a build of the commit before the change before anything else (K40_TRACES_OUT=DIR keeps the
# traces of any run in DIR): `diff` of two VCDs shows where they part, sigrok-cli decodes them
# (see the README), and the violation lists must still say what the chips allow. When every
# difference is the intended one, write the new sums and commit them with the change, saying in
# its message why the traces changed:
#
#   K40_TRACES_OUT=old bash tests/e2e/traces.sh OLD_BUILD_DIR   # the traces before the change
#   K40_TRACES_UPDATE=1 bash tests/e2e/traces.sh BUILD_DIR      # writes tests/fixtures/traces/SUMS
source "$(dirname "$0")/lib.sh"
export LC_ALL=C  # the order of the sums

sums="$(cd "$(dirname "$0")/../fixtures/traces" && pwd)/SUMS"
input="$(cd "$(dirname "$0")/../fixtures/cfg" && pwd)/every-field.cfg"
out="$work/traces"
mkdir "$out"
keep=""
if [ -n "${K40_TRACES_OUT:-}" ]; then keep=$(mkdir -p "$K40_TRACES_OUT" && cd "$K40_TRACES_OUT" && pwd); fi

# editor_run NAME KEY [5001]: the program on a new pager file, KEY (F1 or F2) and its end, then
# Esc and y.
editor_run() {
  local name=$1 key=$2 program=${3:-}
  rm -f "$work/pager.bin"
  e2e_start 80 25 "'$build/k40eedi-sim' --fast --pager pager.bin --trace '$out/$name.vcd' $program"
  wait_for "[F1]"
  keys "$key"
  case "$name" in
    editor_f1 | p5001_f1) wait_for "Verifying...ok!" ;;
    p5001_f2) wait_for "Read from PCF5001...ok!" ;;
    editor_f2)
      # A read of the factory content leaves the form as it was, so nothing shows its end; a key
      # typed before the end is dropped when the menu comes back, and Esc is asked again until
      # the question shows.
      local i
      for ((i = 0; i < 100; i++)); do
        keys Escape
        sleep 0.05
        screen_text | grep -qF "Exit? (Y/N)" && break
      done
      ;;
  esac
  if [ "$name" != editor_f2 ]; then
    keys Space  # brings back the menu line
    wait_for "[ESC] EXIT"
    keys Escape
  fi
  wait_for "Exit? (Y/N)"
  keys y
  wait_exit 0
  e2e_end
}
editor_run editor_f1 F1
editor_run editor_f2 F2
editor_run p5001_f1 F1 5001
editor_run p5001_f2 F2 5001

# The batch commands, each stopped by SIGTERM at the given event of the lines (or run to its end
# where the command has no such event). A write first reads what the pager holds for its backup
# (2333 rises of SCL and 3 falls of data_enable), so its counts of those two lines are shifted by
# as much and each stop falls at the same point of the write as in a read's list; the reset, the
# page bytes and the programming pulses come only once. Two more stop the write inside that read.
read_events="p09-fall:1 page-byte:1 page-byte:40 page-byte:200 mhz_enable-rise:1 mhz_enable-rise:3
  data_enable-fall:5 SCL-rise:9000"
write_events="p09-fall:1 page-byte:1 page-byte:40 page-byte:200 mhz_enable-rise:1 mhz_enable-rise:3
  data_enable-fall:8 SCL-rise:11333 SCL-rise:1000 data_enable-fall:2"
cd "$work"
for command in write read; do
  if [ "$command" = write ]; then events=$write_events; else events=$read_events; fi
  for event in $events; do
    rm -f pager.bin C.CFG
    if [ "$command" = write ]; then args=(--write "$input"); else args=(--read C.CFG); fi
    name="stop_${command}_${event/:/_}"
    K40EEDI_SIM_SIGNAL_AT=TERM:$event "$build/k40eedi-sim" --fast --pager pager.bin \
      --trace "$out/$name.vcd" "${args[@]}" >/dev/null 2>&1 || true
    [ -s "$out/$name.vcd" ] || fail "$name made no trace"
  done
done

made=$(cd "$out" && sha256sum -- *.vcd *.violations.txt)
[ -z "$keep" ] || cp "$out"/* "$keep"/
if [ "${K40_TRACES_UPDATE:-}" = 1 ]; then
  echo "$made" > "$sums"
  echo "wrote $sums"
  exit 0
fi
if ! differences=$(diff "$sums" <(echo "$made")); then
  rm -rf "$build/traces"
  cp -r "$out" "$build/traces"
  echo "$differences" >&2
  fail "the traces differ from tests/fixtures/traces/SUMS (the new ones are in $build/traces)"
fi
