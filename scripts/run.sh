#!/usr/bin/env bash
# Sets up, builds and starts the editor on the simulated adapter and pager.
# Arguments are passed on: scripts/run.sh 5001 starts the array programmer.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
exec "$top/build/k40eedi-sim" "$@"
