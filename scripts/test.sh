#!/usr/bin/env bash
# Sets up, builds (warnings are errors here) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cd "$top/build"
ctest --output-on-failure -j "$(nproc)"
