#!/usr/bin/env bash
# build/k40eedi knows only the back ends it was built with (K40_E2E_BACKENDS): --port of one it
# left out ends with status 1 and a line that names the Debian package that brings it, before
# any file is touched; without the parallel port, k40eedi without --port says which kinds it has;
# --help and the completion's --port words name the kinds it has and no other. Run on every
# build, whichever back ends it has; on the stand-ins of those it has, so that no real port
# counts.
source "$(dirname "$0")/lib.sh"

run() {  # run ARGUMENT...: sets status, out and err
  set +e
  (cd "$work" && eval "env $on_standin" '"$build/k40eedi" "$@"' </dev/null >"$work/out" \
    2>"$work/err")
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# The kinds of port: word, the back end's name, the package of its library, a word of --help
# that only that kind brings.
kinds="parport|the parallel port|libieee1284-3-dev|parport0
ftdi|the FT232H|libftdi1-dev|FT232H
gpio|the GPIO|libgpiod-dev|GPIO"
built=()
while IFS='|' read -r word _ _ _; do
  has_backend "$word" && built+=("--port $word")
done <<<"$kinds"
others=""
for ((i = 0; i < ${#built[@]}; i++)); do
  ((i == 0)) || { ((i + 1 == ${#built[@]})) && others+=" or " || others+=", "; }
  others+=${built[i]}
done

run --help
help=$out
run --port-words
words=$out
while IFS='|' read -r word name package help_word; do
  if has_backend "$word"; then
    grep -qF -- "$help_word" <<<"$help" || fail "--help does not name $name"
    [ "$word" = parport ] || grep -qx -- "$word" <<<"$words" || fail "--port-words lacks $word"
    continue
  fi
  grep -qF -- "$help_word" <<<"$help" && fail "--help names $name, which the build left out"
  grep -q "^$word" <<<"$words" && fail "--port-words offers $word, which the build left out"
  left_out="k40eedi: this k40eedi was built without $name back end; the Debian package $package \
brings its library: install it and build k40eedi again"
  port=$word
  [ "$word" = parport ] && port=parport0
  for args in "--port $port" "--port $port:x 5001" "--port $port --read read.cfg"; do
    # shellcheck disable=SC2086
    run $args
    [ "$status" = 1 ] && [ -z "$out" ] && [ "$err" = "$left_out" ] ||
      fail "$args: status $status, stdout '$out', stderr '$err'"
  done
  [ ! -e "$work/read.cfg" ] || fail "a back end left out made the file"
  if [ "$word" = parport ]; then
    run
    if ((${#built[@]})); then
      want="$left_out; or name the adapter with $others"
    else
      want="$left_out (it has no other back end either)"
    fi
    [ "$status" = 1 ] && [ "$err" = "$want" ] || fail "no --port: status $status, stderr '$err'"
  fi
done <<<"$kinds"
echo "ok: k40eedi has the back ends ${backends:-(none)} and says what brings each other one"
