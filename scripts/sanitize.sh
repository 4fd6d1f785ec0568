#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer (g++, warnings as
# errors) in build-asan/ and runs it there; any finding of either sanitizer fails its test.
# Arguments go to ctest: scripts/sanitize.sh -R test_file runs one program.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${K40_JOBS:-$(nproc)}
K40_SETUP_PACKAGES_ONLY=1 "$top/scripts/setup.sh"
"$top/scripts/build.sh" asan
# A program that preloads the libieee1284 stand-in has the sanitizer's runtime after it.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$top/build-asan"
ctest --output-on-failure -j "$jobs" "$@"
