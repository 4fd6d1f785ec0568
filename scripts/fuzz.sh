#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each in turn.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (default 60)
#   scripts/fuzz.sh --runs N [TARGET...]    each target for N executions, from a fixed seed (CI)
#
# Targets: load, editor_keys, programmer_keys, cfg_file, cfg_text, series_log, toml_parse (default: all). Each starts from its seed corpus in
# fuzz/corpus/TARGET; the inputs it finds go to build-fuzz/corpus/TARGET, a crash to
# build-fuzz/crashes/ (copy such an input into fuzz/corpus/TARGET, where the test suite replays it,
# and add a test that shows the fault). Exits with status 1 when a target crashed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
limit=(-max_total_time=60)
if [ "${1:-}" = --runs ]; then
  limit=(-runs="${2:?--runs needs a number}" -seed=1)
  shift 2
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  limit=(-max_total_time="$1")
  shift
fi
targets=("$@")
((${#targets[@]})) || targets=(load editor_keys programmer_keys cfg_file cfg_text series_log toml_parse)

K40_SETUP_PACKAGES_ONLY=1 "$top/scripts/setup.sh"
build=$top/build-fuzz
"$top/scripts/build.sh" fuzz --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/crashes"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  echo "== fuzz_$t ${limit[*]}"
  if ! "$build/fuzz_$t" "${limit[@]}" -max_len=1024 -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
       "$build/corpus/$t" "$top/fuzz/corpus/$t" 2>"$build/fuzz_$t.log"; then
    tail -n 40 "$build/fuzz_$t.log"
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|#[0-9]+[[:space:]]+DONE)' "$build/fuzz_$t.log" || true
done
exit $status
