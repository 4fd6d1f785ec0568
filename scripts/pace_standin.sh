#!/usr/bin/env bash
# The pace of the real k40eedi on a back end's stand-in (tests/standin), for the README's figures
# beside those of build/bench_pace: for each "Program speed", the median of RUNS runs of a batch
# --write (F1: the write with its read-back) and a batch --read (F2) against the simulated pager,
# their wall time and their processor time over it. The process's start and end are included
# (a few milliseconds). The delay sums to hold the wall times against are bench_pace's, which
# the drivers ask for alike on every back end.
#
#   scripts/pace_standin.sh [BACKEND [RUNS]]   BACKEND gpio (the default), ftdi or parport; RUNS 5
#
# Needs a test build in build/ (the stand-ins are built with the tests).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$top/build
backend=${1:-gpio}
runs=${2:-5}
preload="$build/libieee1284-standin.so $build/libftdi1-standin.so $build/libgpiod-standin.so"
case $backend in
  gpio) settings=(K40_STANDIN_PORTS= K40_FTDI_DEVICES=) port=(--port gpio) ;;
  ftdi) settings=(K40_STANDIN_PORTS= K40_GPIO_CHIPS=) port=(--port ftdi) ;;
  parport) settings=(K40_FTDI_DEVICES= K40_GPIO_CHIPS=) port=() ;;
  *) echo "pace_standin.sh: unknown back end '$backend'; give gpio, ftdi or parport" >&2; exit 2 ;;
esac
for f in $preload "$build/k40eedi"; do
  [ -e "$f" ] || { echo "pace_standin.sh: $f is missing; build the tests first (scripts/test.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/k40eedi-sim" --fast --pager pager.bin --read image.cfg </dev/null 2>/dev/null

# run WHAT SPEED: one transfer; prints "wall cpu" in seconds.
run() {
  local transfer=(--write image.cfg)
  [ "$1" = F1 ] || transfer=(--read read.cfg)
  rm -f read.cfg
  local TIMEFORMAT='%3R %3U %3S'
  { time env LD_PRELOAD="$preload" "${settings[@]}" K40_STANDIN_PAGER=pager.bin \
      "$build/k40eedi" "${port[@]}" --speed "$2" "${transfer[@]}" </dev/null >/dev/null 2>err ||
      { echo "pace_standin.sh: $1 at $2 failed: $(cat err)" >&2; exit 1; }; } 2>times
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' times
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$backend, median of $runs: speed | wall F1, F2 | CPU / wall F1, F2"
for speed in "High 1" "Speed 2" "Speed 3" "Speed 4" "Low 5" "Interrupt"; do
  line="$speed |"
  for what in F1 F2; do
    : >walls; : >shares
    for ((i = 0; i < runs; i++)); do
      read -r wall cpu < <(run "$what" "$speed")
      echo "$wall" >>walls
      awk -v c="$cpu" -v w="$wall" 'BEGIN { printf "%.3f\n", c / w }' >>shares
    done
    line+=" $what $(median <walls) s $(median <shares)"
  done
  echo "$line"
done
