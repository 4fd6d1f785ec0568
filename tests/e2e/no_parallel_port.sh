#!/usr/bin/env bash
# Without a parallel port the real-port program says so before it opens the screen, and ends.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
if ls /dev/parport* >/dev/null 2>&1; then
  echo "this machine has a parallel port; nothing to check"
  exit 0
fi
set +e
out=$("$build/k40eedi" 2>&1 </dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status"; exit 1; }
grep -q "no parallel port found" <<<"$out" || grep -q "parallel port" <<<"$out" ||
  { echo "FAIL: no clear message: $out"; exit 1; }
[[ "$out" != *$'\e['* ]] || { echo "FAIL: the screen was opened"; exit 1; }
echo "ok: $out"
