#!/usr/bin/env bash
# build/k40eedi on the stand-in for libieee1284, up to its screen: --help and --version touch no
# port, an unknown option is a usage error, the default port is the one at 0x378 (else the first
# listed), --port picks another, --list-ports lists them, only ports that the kernel lists (with a
# ppdev device) count, and each refusal of the port (none found, no permission, busy) has its
# message and exit status before any screen. The stand-in provides every libieee1284 function
# that k40eedi calls.
source "$(dirname "$0")/lib.sh"

log="$work/calls.log"

# run [NAME=VALUE...] -- [ARGUMENT...]: k40eedi on the stand-in, without a terminal; sets status,
# out and err, and starts a fresh call log.
run() { run_on "$on_standin" "$@"; }
calls() { [ -f "$log" ] && tr '\n' ' ' <"$log" | sed 's/ $//'; true; }

# Every libieee1284 function that k40eedi imports is the stand-in's.
standin_complete "$standin" ieee1284_ libieee1284

# Help and version on a machine without a port: no library call at all.
usage="Usage: k40eedi [--port NAME] [--wiring FILE] [--list-ports] [--write FILE]
               [--read FILE] [--verify FILE] [--write-each FILE]
               [--read-each FOLDER] [--restore BACKUP] [--units LIST.csv]
               [--log LOG.csv] [--resume] [--accept] [--force] [--speed NAME]
               [--backup-dir DIR] [--no-backup] [--check-adapter] [--step-ms N]"
run K40_STANDIN_PORTS= -- --help
[ "$status" = 0 ] && [ -z "$err" ] || fail "--help: status $status, stderr $err"
[ "$(head -n 5 <<<"$out")" = "$usage" ] || fail "--help begins: $(head -n 5 <<<"$out")"
grep -q -- "--port NAME" <<<"$out" && grep -q -- "--list-ports" <<<"$out" ||
  fail "--help does not describe the options"
[ -z "$(calls)" ] || fail "--help called libieee1284: $(calls)"
version=$(sed -n 's/^project(k40eedi VERSION \([0-9.]*\).*/\1/p' \
  "$(dirname "$0")/../../CMakeLists.txt")
run K40_STANDIN_PORTS= -- --version
[ "$status" = 0 ] && [ -z "$err" ] || fail "--version: status $status, stderr $err"
# (with the commit where the build names one: tests/install/check_help.sh checks which)
[[ $out =~ ^k40eedi\ ${version//./\\.}(\ \(git\ [0-9a-f]{7,}\))?$ ]] || fail "--version: '$out'"
[ -z "$(calls)" ] || fail "--version called libieee1284: $(calls)"

# Usage errors: status 2, the message and the usage line, and nothing else happens.
for args in "--bogus" "-x 5001" "--port" "--port= 5001" "--list-ports=yes"; do
  # shellcheck disable=SC2086
  run -- $args
  [ "$status" = 2 ] && [ -z "$out" ] || fail "'$args': status $status, stdout '$out'"
  [[ "$err" == "k40eedi: "* && "$err" == *"$usage"* ]] || fail "'$args': $err"
  [ -z "$(calls)" ] || fail "'$args' called libieee1284: $(calls)"
done
run -- --bogus
[[ "$err" == "k40eedi: unknown option '--bogus'"$'\n'* ]] || fail "unknown option: $err"

# The refusals, each before the screen: status 1, one line on stderr, nothing on stdout.
run K40_STANDIN_PORTS= --
expect 1 "" "k40eedi: no parallel port found; connect the programming adapter to a parallel \
port and load the kernel modules parport_pc and ppdev (or use k40eedi-sim, the simulated pager)"
group=lp  # the group of the device, where the machine has one
if [ -e /dev/parport0 ] && [ "$(stat -c %g /dev/parport0)" != 0 ]; then
  group=$(stat -c %G /dev/parport0)
fi
run K40_STANDIN_REFUSE=open --
expect 1 "" "k40eedi: cannot open /dev/parport0: permission denied; add yourself to the group \
$group and log in again"
[ "$(calls)" = "find_ports open parport0 exclusive free_ports" ] || fail "calls: $(calls)"
run K40_STANDIN_REFUSE=claim --
expect 1 "" "k40eedi: cannot claim /dev/parport0: the port is busy; end the program or driver \
that uses it (a printer spooler, the lp module) and try again"
[ "$(calls)" = "find_ports open parport0 exclusive free_ports claim parport0 close parport0" ] ||
  fail "the refused port was not closed: $(calls)"
run K40_STANDIN_PORTS="parport0=0x378 parport1=0xd010" -- --port parport2 5001
expect 1 "" "k40eedi: no parallel port named parport2; the ports found: parport0, parport1 \
(k40eedi --list-ports shows them)"

# The list: names, base addresses, devices, and which is the default.
run K40_STANDIN_PORTS="parport1=0xd010 parport0=0x378 parport2=0" -- --list-ports
expect 0 "parport1  base 0xd010   /dev/parport1
parport0  base 0x378    /dev/parport0  (the default)
parport2  base -        /dev/parport2" ""
run K40_STANDIN_PORTS= -- --list-ports
[ "$status" = 1 ] && [[ "$err" == "k40eedi: no port found: no parallel port"* ]] ||
  fail "--list-ports without a port: status $status, $err"

# Without ppdev libieee1284 offers its guesses of the usual addresses on /dev/port: they are no
# ports, for the list and the default alike, and nothing is opened.
guesses="0x378=0x378:/dev/port 0x278=0x278:/dev/port 0x3bc=0x3bc:/dev/port"
missing="k40eedi: no parallel port found; connect the programming adapter to a parallel port and \
load the kernel modules parport_pc and ppdev (or use k40eedi-sim, the simulated pager)"
# (each other back end of the build is named in the list of what was not found)
none="no parallel port (the kernel modules parport_pc and ppdev give one its device)"
has_backend ftdi && has_backend gpio && none+=", no FT232H on the USB and no GPIO chip"
has_backend ftdi && ! has_backend gpio && none+=" and no FT232H on the USB"
! has_backend ftdi && has_backend gpio && none+=" and no GPIO chip"
no_port="k40eedi: no port found: $none; connect the programming adapter (or use k40eedi-sim, the \
simulated pager)"
for args in "--list-ports" "" "5001" "--port 0x378"; do
  # shellcheck disable=SC2086
  run K40_STANDIN_PORTS="$guesses" -- $args
  expect 1 "" "$([ "$args" = --list-ports ] && echo "$no_port" || echo "$missing")"
  [ "$(calls)" = "find_ports free_ports" ] || fail "'$args' on the guesses: $(calls)"
done
# Beside a kernel's port they are left out, and so is a port without a device file.
run K40_STANDIN_PORTS="0x378=0x378:/dev/port parport1=0xd010 parport3=0x3bc:" -- --list-ports
expect 0 "parport1  base 0xd010   /dev/parport1  (the default)" ""
run K40_STANDIN_PORTS="0x378=0x378:/dev/port parport1=0xd010" -- --port 0x378
expect 1 "" "k40eedi: no parallel port named 0x378; the ports found: parport1 \
(k40eedi --list-ports shows them)"

# A word that names no kind of port is a usage error that names the kinds (status 2, nothing
# opened); a parallel port's name that is not there stays a missing port (status 1, above).
kinds="--port takes the parallel port (parport0, parport1, ...), the FT232H (ftdi, ftdi:SERIAL, \
ftdi:VID:PID) or the GPIO (gpio, gpio:CHIP); k40eedi --list-ports lists those found"
while IFS='|' read -r word hint; do
  run -- --port "$word"
  expect 2 "" "k40eedi: no kind of port is called '$word'$hint; $kinds"
  [ -z "$(calls)" ] || fail "--port $word touched a port: $(calls)"
done <<TABLE
fdti|
FTDI|; the names are in lower case: --port ftdi
Gpio:gpiochip0|; the names are in lower case: --port gpio:gpiochip0
lp0|
TABLE
run K40_STANDIN_PORTS="parport0=0x378" -- --port /dev/parport7
[ "$status" = 1 ] || fail "--port /dev/parport7: status $status ($err)"

# The port opened: by default the one at 0x378 even when listed second, else the first listed;
# --port names another. Each run reaches the editor and ends normally.
try_port() {  # try_port PORTS WANT [ARGUMENT...]
  local ports=$1 want=$2
  shift 2
  rm -f "$log" "$work/status"
  tmux -L "$sock" kill-session -t e2e 2>/dev/null || true
  e2e_start 80 25 "$on_standin K40_STANDIN_PORTS='$ports' '$build/k40eedi' $*"
  wait_for "P.1 CAP CODE"
  keys Escape
  wait_for "Exit? (Y/N)"
  keys y
  wait_exit 0
  grep -qx "open $want exclusive" "$log" || fail "opened instead: $(grep '^open' "$log")"
}
try_port "parport1=0x278 parport0=0x378" parport0
try_port "parport1=0xd010 parport2=0xd020" parport1
try_port "parport0=0x378 parport1=0xd010" parport1 --port parport1
try_port "parport0=0x378 parport1=0xd010" parport1 --port=parport1 500
try_port "0x378=0x378:/dev/port parport1=0xd010" parport1
! grep "^misuse" "$log" || fail "k40eedi used libieee1284 against its manual"
echo "ok"
