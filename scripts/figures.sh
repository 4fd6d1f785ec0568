#!/usr/bin/env bash
# Measures and prints the figures that the README quotes, on this machine: what the machine is,
# how long a clean build of everything takes with Ninja (the default preset) and, for comparison,
# with Unix Makefiles, one right after the other in scratch folders, how long the test suite runs
# (in build/, and under the sanitizers in build-asan/), how many executions each fuzz target
# makes in a given time, the soak's keys per second, and the output of every benchmark program of
# bench/ that the build made (a benchmark that was not built, for want of its library, is named
# and skipped). It counts no tests. Builds what is missing first, as scripts/test.sh,
# scripts/sanitize.sh and scripts/fuzz.sh do.
#
#   scripts/figures.sh           everything (the sanitizer build and the fuzzing take a while)
#   scripts/figures.sh --quick   without the sanitizer suite and the fuzzing
#
# K40_FIGURES_FUZZ_SECONDS is each fuzz target's time (default 60), K40_FIGURES_SOAK_KEYS the
# soak's keys per personality (default 1000000), K40_JOBS the parallel jobs (default: every
# processor). The details of each step go to build/figures.log.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "figures.sh: unknown argument '$1'; give --quick or nothing" >&2; exit 2 ;;
esac
jobs=${K40_JOBS:-$(nproc)}
fuzz_seconds=${K40_FIGURES_FUZZ_SECONDS:-60}
soak_keys=${K40_FIGURES_SOAK_KEYS:-1000000}
export K40_JOBS=$jobs

# 1234567 as 1,234,567.
grouped() { sed -E ':a; s/([0-9])([0-9]{3})($|[^0-9])/\1,\2\3/; ta' <<<"$1"; }
now() { date +%s.%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

echo "== machine"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "processor: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) processors; jobs: $jobs"
echo "memory: $(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
echo "system: $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
echo "compilers: $(g++ --version | head -n 1); $(clang++ --version 2>/dev/null | head -n 1 || echo 'no clang++')"

mkdir -p "$top/build"
log=$top/build/figures.log
: >"$log"
"$top/scripts/setup.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >>"$log" 2>&1 ||
  { echo "figures.sh: the build failed; see $log" >&2; exit 1; }

# A clean build of the default preset's settings, warnings as errors, in a scratch folder that
# goes again; each generator straight after the other, so that both meet the same load.
echo "== clean build of everything (the default preset, warnings as errors, $jobs jobs)"
generators=(Ninja)
if command -v make >/dev/null; then generators+=("Unix Makefiles"); fi
for generator in "${generators[@]}"; do
  scratch=$(mktemp -d)
  (cd "$top" && cmake --preset default -B "$scratch" -G "$generator" \
                      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON) >>"$log" 2>&1 ||
    { echo "figures.sh: configuring a build with $generator failed; see $log" >&2; exit 1; }
  start=$(now)
  cmake --build "$scratch" -j "$jobs" >>"$log" 2>&1 ||
    { echo "figures.sh: the build with $generator failed; see $log" >&2; exit 1; }
  echo "$generator: $(seconds_since "$start") s (load average before: $(cut -d ' ' -f 1 /proc/loadavg))"
  rm -rf "$scratch"
done

echo "== test suite"
start=$(now)
if (cd "$top/build" && ctest -j "$jobs" >>"$log" 2>&1); then result=passed; else result=FAILED; fi
echo "build/ (ctest -j $jobs): $(seconds_since "$start") s, $result"
if [ "$quick" = 0 ]; then
  # Built first, so that the time is the suite's alone.
  "$top/scripts/sanitize.sh" -N >>"$log" 2>&1 || { echo "figures.sh: the sanitizer build failed; see $log" >&2; exit 1; }
  start=$(now)
  if "$top/scripts/sanitize.sh" >>"$log" 2>&1; then result="passed, no finding"; else result=FAILED; fi
  echo "build-asan/ under AddressSanitizer and UndefinedBehaviorSanitizer (ctest -j $jobs): $(seconds_since "$start") s, $result"

  echo "== fuzzing, $fuzz_seconds s for each target (scripts/fuzz.sh $fuzz_seconds)"
  fuzz_out=$("$top/scripts/fuzz.sh" "$fuzz_seconds" 2>>"$log") && fuzz_result="0 crashes" || fuzz_result="CRASHES (build-fuzz/crashes/)"
  echo "$fuzz_out" >>"$log"
  awk '/^== fuzz_/ { target = $2 } /^stat::number_of_executed_units/ { print target ": " $2 " executions" }' <<<"$fuzz_out" |
    while IFS= read -r line; do grouped "$line"; done
  echo "$fuzz_result"
fi

echo "== soak, $(grouped "$soak_keys") random keys per personality (build/soak $soak_keys)"
"$top/build/soak" "$soak_keys" 2>&1 | while IFS= read -r line; do grouped "$line"; done

echo "== benchmarks"
for source in "$top"/bench/*.cpp; do
  name=$(basename "$source" .cpp)
  [ "$name" = soak ] && continue
  if [ ! -x "$top/build/$name" ]; then
    echo "$name: not built (a Google Benchmark program needs libbenchmark-dev), skipped"
    continue
  fi
  echo "-- $name"
  "$top/build/$name" 2>&1 || echo "$name: ended with status $?"
done
