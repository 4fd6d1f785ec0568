#!/usr/bin/env bash
# build/k40eedi on the stand-in for libftdi1, the device timing every wait: at each "Program
# speed" --write (the write with its read-back) and --read keep every rule of both chips' data
# sheets but for the EEPROM's write cycle at "High 1", whose driver wait is too short for the
# chip; the write is verified and the read gives back the file written.
e2e_clock=virtual  # what the transfers leave, not how long they take
source "$(dirname "$0")/lib.sh"
cd "$work"
"$build/k40eedi-sim" --fast --pager factory.bin --read written.cfg </dev/null 2>err ||
  fail "the simulator's batch read failed: $(cat err)"

# run ARGS...: k40eedi on the stand-in with the pager pager.bin; its violations into v.txt.
run() {
  local status=0
  : >calls.log
  eval "$on_ftdi_standin K40_STANDIN_PAGER=pager.bin K40_STANDIN_VIOLATIONS=v.txt" \
    "K40_FTDI_STATS=stats '$build/k40eedi' --port ftdi $*" </dev/null >out 2>err || status=$?
  [ "$status" = 0 ] || fail "k40eedi $*: status $status: $(cat err)"
  ! grep "^misuse" calls.log || fail "k40eedi $* used libftdi1 against its manual"
}

for speed in "High 1" "Speed 2" "Speed 3" "Speed 4" "Low 5" "Interrupt"; do
  cp factory.bin pager.bin
  run --speed "'$speed'" --write written.cfg
  [ "$(tail -n 1 err)" = "k40eedi: written and verified" ] || fail "$speed: --write said: $(cat err)"
  if [ "$speed" = "High 1" ]; then
    [ "$(head -n 1 v.txt)" != "0 violations" ] || fail "High 1: the write cycle was kept"
    tail -n +2 v.txt | grep -v "write cycle" && fail "High 1: another rule than the write cycle broken"
  else
    [ "$(head -n 1 v.txt)" = "0 violations" ] || fail "$speed: --write broke rules: $(head -n 3 v.txt)"
  fi
  # The page write and the reads go in batches: far fewer reads of answers than the 2,000 and
  # more status reads of the drivers.
  reads=$(awk '$1 == "reads" { print $2 }' stats)
  [ "$reads" -lt 1000 ] || fail "$speed: --write read answers $reads times"
  rm -f read.cfg
  run --speed "'$speed'" --read read.cfg
  [ "$(head -n 1 v.txt)" = "0 violations" ] || fail "$speed: --read broke rules: $(head -n 3 v.txt)"
  cmp -s read.cfg written.cfg || fail "$speed: --read gave another file than the one written"
done
echo "ok"
