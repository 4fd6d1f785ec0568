#!/usr/bin/env bash
# The one configure-and-build step of the scripts and CI: configures the build folder of a preset
# of CMakePresets.json (Ninja; "default" is build/, any other NAME build-NAME/) with the cache
# settings given, then builds the targets given, or everything, K40_JOBS jobs at once (default:
# every processor). A folder that an earlier configure made with another generator (Unix
# Makefiles) is configured afresh, keeping nothing of its cache. The configure step's messages go
# to the folder's configure.log and are shown only when it fails. Installs nothing: that is
# scripts/setup.sh's part.
#
#   scripts/build.sh PRESET [-DNAME=VALUE...] [--target TARGET...]
#   scripts/build.sh default -DCMAKE_COMPILE_WARNING_AS_ERROR=ON   # build/, everything
#   scripts/build.sh run --target k40eedi-sim                      # build-run/, the simulator
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:?usage: scripts/build.sh PRESET [-DNAME=VALUE...] [--target TARGET...]}
shift
settings=()
while (($#)) && [ "$1" != --target ]; do
  settings+=("$1")
  shift
done
targets=()
if (($#)); then
  shift
  targets=(--target "$@")
  (($#)) || { echo "build.sh: --target needs a target" >&2; exit 2; }
fi
case "$preset" in
  default) dir=$top/build ;;
  *) dir=$top/build-$preset ;;
esac

fresh=()
if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
  fresh=(--fresh)
fi
mkdir -p "$dir"
(cd "$top" && cmake --preset "$preset" "${fresh[@]}" "${settings[@]}") >"$dir/configure.log" 2>&1 ||
  { cat "$dir/configure.log" >&2; echo "build.sh: configuring $dir failed" >&2; exit 1; }
cmake --build "$dir" -j "${K40_JOBS:-$(nproc)}" "${targets[@]}"
