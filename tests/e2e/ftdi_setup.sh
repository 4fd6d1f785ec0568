#!/usr/bin/env bash
# build/k40eedi on the stand-in for libftdi1, without a terminal: the stand-in provides every
# libftdi1 function that k40eedi calls; --list-ports lists the FT232H adapters beside the
# parallel ports; each refusal of the device (none, several, no permission, claimed by another
# program) says what to do, with status 1; a wiring that leaves a line out, names a pin twice or
# names a pin the device lacks is refused with status 2 before the device is touched; a wiring of
# its own, short reads and the FT2232H work; an unplug in the middle of a write ends it with
# "fail!", a line that says so and status 1, without a hang, in a batch write and in the editor.
source "$(dirname "$0")/lib.sh"

log="$work/calls.log"
cd "$work"
sim_read sim.bin image.cfg

# run [NAME=VALUE...] -- [ARGUMENT...]: k40eedi on the stand-ins; sets status, out and err.
run() { run_on "$on_ftdi_standin" "$@"; }
no_misuse() { ! grep "^misuse" "$log" || fail "k40eedi used libftdi1 against its manual"; }

standin_complete "$ftdi_standin" ftdi_ libftdi1

# The list: the FT232H adapters beside the parallel ports; a failure only without either.
run K40_FTDI_DEVICES="K40A0001 K40B0002=0403:6010" -- --list-ports
expect 0 "ftdi:K40A0001  0403:6014  Single RS232-HS
ftdi:K40B0002  0403:6010  Dual RS232-HS" ""
if has_backend parport; then
  run K40_STANDIN_PORTS=parport0=0x378 -- --list-ports
  expect 0 "parport0  base 0x378    /dev/parport0  (the default)
ftdi:K40A0001  0403:6014  Single RS232-HS" ""
fi
run K40_FTDI_REFUSE=permission -- --list-ports
expect 0 "ftdi:0403:6014  0403:6014  (no access: it needs the udev rule and the group plugdev)" ""
run K40_FTDI_DEVICES= -- --list-ports
[ "$status" = 1 ] && [[ "$err" == "k40eedi: no port found: "* ]] || fail "no port: $status $err"

# The refusals, each before the screen: status 1, one line that says what to do.
advice="install the udev rule 60-k40eedi-ftdi.rules (the package and cmake --install put it in \
place), add yourself to the group plugdev, log in again and plug the adapter in again"
while IFS='|' read -r settings args want; do
  eval "run $settings -- $args"
  expect 1 "" "k40eedi: $want"
done <<TABLE
K40_FTDI_DEVICES=|--port ftdi|no FT232H or FT2232H found; plug the adapter in (lsusb lists it as 0403:6014 or 0403:6010)
K40_FTDI_DEVICES='K40A0001 K40B0002'|--port ftdi|several FT232H adapters found (ftdi:K40A0001, ftdi:K40B0002); name one with --port ftdi:SERIAL
K40_FTDI_DEVICES=K40A0001|--port ftdi:K40Z9999|no FT232H with the serial number K40Z9999 found; k40eedi --list-ports shows those found
K40_FTDI_DEVICES=K40A0001|--port ftdi:0403:6010|no USB device 0403:6010 found; plug the adapter in (lsusb lists it)
K40_FTDI_DEVICES=K40A0001|--port ftdi:04g3:6014|no such port ftdi:04g3:6014; name an FT232H as ftdi, ftdi:SERIAL or ftdi:VID:PID (hexadecimal)
K40_FTDI_REFUSE=permission|--port ftdi|cannot open the FT232H ftdi:0403:6014: no access to the USB device; $advice
K40_FTDI_REFUSE=permission|--port ftdi:K40A0001|cannot read the serial numbers of the FT232H adapters: no access to the USB devices; $advice
K40_FTDI_REFUSE=busy|--port ftdi 5001|cannot open the FT232H ftdi:K40A0001: another program has claimed it; end that program and try again
TABLE

# A wiring file that is refused: status 2, the line or pin named, and the device never opened.
line_table() {  # the default wiring as a file, with sed's edit $1 applied
  sed "$1" <<'WIRING'
reset = { pin = "AC0" }
SCL = { pin = "AD4" }
SDA = { pin = "AD5" }
clock = { pin = "AC1" }
data_enable = { pin = "AC2" }
write_data = { pin = "AC3" }
mhz_enable = { pin = "AC4" }
p09 = { pin = "AC5" }
p16 = { pin = "AC6" }
SDA_in = { pin = "AD2" }
decoder_data = { pin = "AD6" }
power = { pin = "AD7" }
WIRING
}
while IFS='|' read -r edit want; do
  line_table "$edit" >wiring.toml
  run -- --port ftdi --wiring wiring.toml --write image.cfg
  expect 2 "" "k40eedi: wiring.toml$want"
  [ ! -s "$log" ] || fail "a refused wiring touched the device: $(cat "$log")"
done <<TABLE
/^SCL/d; /^SDA /s/"AD5"/"AD4"/|:2: SDA takes AD4, where SCL is by default; give SCL a pin of its own (SCL = { pin = ... })
s/"AD5"/"AD4"/|:3: AD4 is named twice, for SCL and SDA; give each line a pin of its own
s/"AC6"/"AC8"/|:9: p16: the FT232H has no pin "AC8"; its MPSSE pins are AD0-AD7 and AC0-AC7
s/"AC0"/"AD0"/|:1: reset: AD0 is one of the MPSSE engine's own pins (AD0, AD1, AD3), which carry no line
s/"AD7"/"AC7"/|:12: power is an input and must be on ADBUS (AD2, AD4-AD7), where one read samples every input
s/^p09/P9/|:8: no adapter line is called "P9"; the lines are reset, SCL, SDA, clock, data_enable, write_data, mhz_enable, p09, p16, SDA_in, decoder_data, power
s/{ pin = "AC1" }/{ pin = "AC1", invert = true }/|:4: clock: unknown key "invert"; a line takes pin and inverted
TABLE
run -- --port ftdi --wiring missing.toml 5001
expect 2 "" "k40eedi: cannot read the wiring missing.toml: No such file or directory"
if has_backend parport && has_backend gpio; then
  run -- --wiring wiring.toml 5001
  expect 2 "" "k40eedi: --wiring is the wiring of an FT232H or a GPIO chip; use it with --port ftdi or --port gpio"
fi

# A wiring of its own on both sides (SCL and SDA swapped, p16 through an inverting buffer) and an
# FT2232H that hands its answers over one byte at a time: the same pager as the simulator's.
line_table 's/"AD4"/"AD9"/; s/"AD5"/"AD4"/; s/"AD9"/"AD5"/; s/"AC6" }/"AC6", inverted = true }/' \
  >swapped.toml
run K40_FTDI_DEVICES=K40B0002=0403:6010 K40_FTDI_WIRING=swapped.toml K40_FTDI_SHORT_READS=1 \
  K40_STANDIN_PAGER=real.bin -- --port ftdi:0403:6010 --wiring swapped.toml --write image.cfg
[ "$status" = 0 ] && [ "$(tail -n 1 <<<"$err")" = "k40eedi: written and verified" ] ||
  fail "the write on a wiring of its own: $status $err"
cmp -s real.bin sim.bin || fail "the wiring of its own left another pager than the simulator's"
no_misuse
# The adapter set up as it must be: latency 1 ms, MPSSE mode, and at the end the queue purged and
# the device closed with every line driven at rest (the stand-in logs a close that is not).
[ "$(tr '\n' ' ' <"$log")" = "open K40B0002 latency 1 bitmode 0 bitmode mpsse purge purge at rest close K40B0002 " ] ||
  fail "calls: $(tr '\n' ' ' <"$log")"

# A wiring file of a few lines keeps the default for the others (the README's example: p16
# through an inverting buffer).
printf 'SCL = { pin = "AD4" }\np16 = { pin = "AC6", inverted = true }\n' >partial.toml
run K40_FTDI_DEVICES=K40A0001 K40_FTDI_WIRING=partial.toml K40_STANDIN_PAGER=real.bin -- \
  --port ftdi --wiring partial.toml --write image.cfg
[ "$status" = 0 ] && [ "$(tail -n 1 <<<"$err")" = "k40eedi: written and verified" ] ||
  fail "the write on a partial wiring: $status $err"
no_misuse

# Unplugged in the middle of the image: the write fails without a hang, says why, ends with 1.
gone="k40eedi: the FT232H adapter went away during a transfer (unplugged?); the pager may hold \
part of it: plug the adapter in again and repeat the transfer"
for settings in "K40_FTDI_UNPLUG_AFTER=20000" "K40_FTDI_UNPLUG_AFTER=20000 K40_FTDI_SHORT_READS=1"; do
  # shellcheck disable=SC2086
  run $settings -- --port ftdi --write image.cfg
  [ "$status" = 1 ] || fail "unplugged ($settings): status $status"
  grep -qF "fail!" err || fail "unplugged ($settings): no fail!: $err"
  [ "$(tail -n 1 <<<"$err")" = "$gone" ] ||
    fail "unplugged ($settings): $err"
  grep -qx unplugged "$log" || fail "the stand-in was never unplugged ($settings)"
  no_misuse
done
e2e_start 80 25 "$on_ftdi_standin K40_FTDI_UNPLUG_AFTER=20000 '$build/k40eedi' --port ftdi 2>stderr"
wait_for "[SP] SELECT"
keys F1
wait_for " Verifying...fail!" 30
keys Space
wait_for "[SP] SELECT"
keys Escape
wait_for "Exit? (Y/N)"
keys y
wait_exit 1
grep -qxF "$gone" stderr || fail "the editor's stderr: $(cat stderr)"

# A crash in the middle of the image: the queue is dropped and the rest levels reach the device
# before the process ends.
cd "$work"
rm -f "$log"
eval "$on_ftdi_standin K40_STANDIN_PAGER=crash.bin exec '$build/k40eedi' --port ftdi --write image.cfg" \
  </dev/null 2>err &
pid=$!
for ((i = 0; i < 200; i++)); do grep -q 'write: image' err && break; sleep 0.02; done
sleep 0.2
kill -SEGV "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 139 ] || fail "the crash ended with $status: $(cat err)"
[ "$(tail -n 2 "$log" | tr '\n' ' ')" = "purge at rest " ] ||
  fail "after the crash the lines were not sent to rest: $(tail -n 3 "$log" | tr '\n' ' ')"
echo "ok"
