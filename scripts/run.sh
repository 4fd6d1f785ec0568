#!/usr/bin/env bash
# Sets up, builds and starts the editor on the simulated adapter and pager. Installs only what the
# programs need and builds only k40eedi-sim and k40eedi-cfg (which the README's examples use),
# without the tests, in build-run/ (scripts/test.sh installs and builds everything, in build/).
# Arguments are passed on: scripts/run.sh 5001 starts the array programmer.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
K40_SETUP_FOR=programs K40_SETUP_PACKAGES_ONLY=1 "$top/scripts/setup.sh"
"$top/scripts/build.sh" run --target k40eedi-sim k40eedi-cfg
exec "$top/build-run/k40eedi-sim" "$@"
