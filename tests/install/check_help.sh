#!/usr/bin/env bash
# check_help.sh SOURCE_DIR BUILD_DIR VERSION COMMIT: the three programs print their version as
# "NAME VERSION" from the build's one version, with " (git COMMIT)" when COMMIT is on (the default
# build) and the source is a git checkout, and their help texts (k40eedi-cfg's for each command
# too) fit an 80-column terminal, have no two blank lines in a row, and are in the programs' own
# words, not CLI11's stock ones.
set -euo pipefail
src=${1:?usage: $0 SOURCE_DIR BUILD_DIR VERSION COMMIT}
build=${2:?usage: $0 SOURCE_DIR BUILD_DIR VERSION COMMIT}
version=${3:?usage: $0 SOURCE_DIR BUILD_DIR VERSION COMMIT}
with_commit=${4:?usage: $0 SOURCE_DIR BUILD_DIR VERSION COMMIT}
export LC_ALL=C.UTF-8  # columns are characters
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

checkout=0
if [ "$with_commit" = 1 ] && top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null) &&
  [ "$(realpath "$top")" = "$(realpath "$src")" ]; then
  checkout=1
fi
for program in k40eedi k40eedi-sim k40eedi-cfg; do
  got=$("$build/$program" --version)
  if [ "$checkout" = 1 ]; then
    [[ $got =~ ^$program\ ${version//./\\.}\ \(git\ ([0-9a-f]{7,})\)$ ]] ||
      fail "$program --version: '$got', expected '$program $version (git COMMIT)'"
    commit=${BASH_REMATCH[1]:-}
    [ -n "$commit" ] && git -C "$src" cat-file -e "$commit^{commit}" 2>/dev/null ||
      fail "$program --version names '$commit', not a commit of $src"
  else
    [ "$got" = "$program $version" ] || fail "$program --version: '$got', expected '$program $version'"
  fi
done

check_help() {  # check_help PROGRAM [ARGS...]
  local what="$*" help
  help=$("$build/$1" "${@:2}" --help) || fail "$what --help failed"
  awk -v what="$what" 'length($0) > 80 { printf "FAIL: %s --help line %d has %d columns: %s\n", what, NR, length($0), $0; bad = 1 }
       END { exit bad }' <<<"$help" || failed=1
  awk 'NR > 1 && $0 == "" && previous == "" { bad = 1 } { previous = $0 } END { exit bad }' \
    <<<"$help" || fail "$what --help has two blank lines in a row"
  local stock
  for stock in 'Print this help message' 'Display program version' '[OPTIONS]' 'SUBCOMMAND' \
    'Subcommands:' 'Positionals:' 'REQUIRED'; do
    grep -qF -- "$stock" <<<"$help" && fail "$what --help has CLI11's wording '$stock'"
  done
  # CLI11's names for the value of an option or argument whose own name it was not told.
  grep -qE -- '[[:alnum:]] (TEXT|INT|UINT|FLOAT)\b' <<<"$help" &&
    fail "$what --help names a value by its type: $(grep -E -- '[[:alnum:]] (TEXT|INT|UINT|FLOAT)\b' <<<"$help")"
  [ "$(head -c 7 <<<"$help")" = "Usage: " ] || fail "$what --help does not begin with its usage"
}
check_help k40eedi
check_help k40eedi-sim
check_help k40eedi-cfg
for command in show check diff export import set; do
  check_help k40eedi-cfg "$command"
done

[ "$failed" -eq 0 ] && echo "ok: the versions and the help texts"
exit "$failed"
