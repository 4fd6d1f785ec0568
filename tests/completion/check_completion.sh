#!/usr/bin/env bash
# The bash completions of the three programs, run as bash runs them: each case sets COMP_WORDS
# and COMP_CWORD as bash splits a command line (at blanks and at "="), calls the function that
# `complete` names for the program in a bash child, and compares COMPREPLY with what it should be.
# The programs are the ones built, found on PATH as an installed copy would be.
set -euo pipefail
src=$(cd "${1:?usage: $0 SOURCE_DIR BUILD_DIR}" && pwd)
build=$(cd "${2:?usage: $0 SOURCE_DIR BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# A folder to complete file names in, and a configuration file whose keys set offers.
mkdir "$work/PAGERS"
printf '' | "$build/k40eedi-cfg" import - "$work/P1.CFG"
touch "$work/P2.CFG" "$work/trace.vcd"

# complete WORD... : COMPREPLY for the command line WORD... with the cursor at the end of the last
# word, one entry a line, sorted.
complete() {
  (cd "$work" && PATH="$build:$PATH" bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=()
    for w in "$@"; do
      # bash makes "=" a word of its own
      while [[ $w == *=* ]]; do
        [ -n "${w%%=*}" ] && COMP_WORDS+=("${w%%=*}")
        COMP_WORDS+=("=")
        w=${w#*=}
      done
      [ -n "$w" ] || [ "${COMP_WORDS[-1]:-}" != "=" ] && COMP_WORDS+=("$w")
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' _ "$src/completions/k40eedi.bash" "$@")
}

# check EXPECTED WORD... : the completion of WORD... gives the lines of EXPECTED.
check() {
  local expected got
  expected=$(printf '%s\n' "$1" | tr '|' '\n' | LC_ALL=C sort)
  shift
  got=$(complete "$@") || { fail "completing '$*' failed"; return; }
  [ "$got" = "$expected" ] || fail "completing '$*':
$(diff <(echo "$expected") <(echo "$got") || true)"
}

# The options of each program, and only its own.
check '--verify|--version' k40eedi-sim --ve
check '' k40eedi --fa  # the simulator's options are not the real port's
check '--speed' k40eedi-sim --sp
check '--port' k40eedi --p
# The --port words of the build's back ends (K40_E2E_BACKENDS; all three where unset), and none of
# a back end it left out.
backends=${K40_E2E_BACKENDS-parport ftdi gpio}
for word in ftdi gpio; do
  if [[ " $backends " == *" $word "* ]]; then
    check "$word" k40eedi --port "${word:0:1}"
  else
    check '' k40eedi --port "${word:0:1}"
  fi
done
check '--fault|--fast|--force' k40eedi-sim --f
check '--fast' k40eedi-sim --pager P1.CFG --fas
# The values of the options: speeds (quoted, in any case the program takes), faults, files.
check 'High\ 1|Speed\ 2|Speed\ 3|Speed\ 4|Low\ 5|Interrupt' k40eedi --write P1.CFG --speed ''
check 'Low\ 5' k40eedi-sim --speed Lo
check 'Speed 2|Speed 3|Speed 4' k40eedi-sim --speed '"Sp'
check 'sda-open|stuck-bits|slow-write' k40eedi-sim --fault s
check 'P1.CFG|P2.CFG|PAGERS' k40eedi-sim --write P
check 'trace.vcd' k40eedi-sim --trace t
check 'P1.CFG|P2.CFG|PAGERS' k40eedi --load P
# A series: its lists are files, its folders folders.
check 'P1.CFG|P2.CFG|PAGERS' k40eedi --write-each P1.CFG --units P
check 'PAGERS' k40eedi-sim --pagers P
check 'PAGERS' k40eedi --read-each P
# The program's own argument.
check '5001' k40eedi-sim --fast ''
check '5001' k40eedi -- ''

# k40eedi-cfg: its commands, each command's options, files.
check 'set|show' k40eedi-cfg s
check 'check' k40eedi-cfg c
check '--help|--force|--output|--accept' k40eedi-cfg export P1.CFG --
check 'P1.CFG|P2.CFG|PAGERS' k40eedi-cfg export P1.CFG --output P
check 'P1.CFG|P2.CFG|PAGERS' k40eedi-cfg diff P1.CFG P
check '--force' k40eedi-cfg import --f
# set: the keys of the file being set with "=", the values a list key allows after "=".
check 'options.LCD\ contrast\ base=|options.LCD\ hold\ time=' k40eedi-cfg set P1.CFG 'options.LCD\ '
check 'address.1.PN=' k40eedi-cfg set P1.CFG address.1.P
check 'options.LCD hold time=' k40eedi-cfg set P1.CFG '"options.LCD h'
check 'INACTIVE|ACTIVE' k40eedi-cfg set P1.CFG folder.3.Active=
check 'INACTIVE' k40eedi-cfg set P1.CFG address.2.Active=IN
check 'PUBLIC' k40eedi-cfg set P1.CFG address.1.PN=2004000 address.2.Message\ type=PU
# A file that cannot be shown still gets the keys, from the editor's defaults.
check 'address.1.PN=' k40eedi-cfg set NEW.CFG address.1.P

[ "$failed" -eq 0 ] && echo "ok: the completions offer the programs' options, values, commands, keys and files"
exit "$failed"
