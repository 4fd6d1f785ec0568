#!/usr/bin/env bash
# build/k40eedi on the stand-in for the build's libgpiod (1.6 or 2.x), without a terminal: the
# stand-in provides every libgpiod function that k40eedi calls; --list-ports lists the GPIO chips
# (name, label, lines) beside the other ports; --port gpio finds the Raspberry Pi's header chip
# by its label, and gpio:CHIP takes a name, a path, a label or a number; the lines are requested
# as the program's, the outputs at rest, the inputs without a driver pulled up; each refusal (no
# chip, no permission, a line another consumer holds, a chip the default wiring is not for, a
# line the chip lacks) names the chip or the line and what to do, with status 1; a wiring file
# that names a line twice is refused with status 2; a wiring of its own, by offsets and names,
# works.
source "$(dirname "$0")/lib.sh"

log="$work/calls.log"
cd "$work"

# run [NAME=VALUE...] -- [ARGUMENT...]: k40eedi on the stand-ins; sets status, out and err.
run() {
  rm -f "$work/read.cfg"
  run_on "$on_gpio_standin" "$@"
}
no_misuse() { ! grep "^misuse" "$log" || fail "k40eedi used libgpiod against its manual"; }
read_ok() {  # the last run read the pager
  [ "$status" = 0 ] && [ "$(tail -n 1 err)" = "k40eedi: read and saved to read.cfg" ] ||
    fail "the read failed ($status): $err"
  cmp -s read.cfg image.cfg || fail "the read differs from the simulator's"
  no_misuse
}

sim_read sim.bin image.cfg

standin_complete "$gpio_standin" gpiod_ libgpiod

# The list: the chips after the other ports; without permission, the other ports and the line
# that says what to do.
run -- --list-ports
expect 0 "gpio:gpiochip0  pinctrl-bcm2711       58 lines (the GPIO header: --port gpio)
gpio:gpiochip1  raspberrypi-exp-gpio  8 lines" ""
advice="install the udev rule 60-k40eedi-gpio.rules (the package and cmake --install put it in \
place), add yourself to the group gpio and log in again"
if has_backend parport; then
  run K40_STANDIN_PORTS=parport0=0x378 K40_GPIO_REFUSE=permission -- --list-ports
  expect 0 "parport0  base 0x378    /dev/parport0  (the default)" \
    "k40eedi: cannot look at the GPIO chips: no permission; $advice"
fi
run K40_GPIO_REFUSE=permission -- --list-ports
expect 1 "" "k40eedi: cannot look at the GPIO chips: no permission; $advice"
run K40_GPIO_CHIPS= -- --list-ports
[ "$status" = 1 ] && [[ "$err" == "k40eedi: no port found: "* ]] || fail "no port: $status $err"

# The chip by each kind of name, and the request: the program's consumer name, the outputs
# together at rest, the inputs with a pull-up where the adapter line has no driver.
for chip in gpio gpio:gpiochip0 gpio:/dev/gpiochip0 gpio:pinctrl-bcm2711 gpio:0; do
  run -- --port "$chip" --read read.cfg
  read_ok
done
[ "$(head -n 3 "$log")" = "request gpiochip0 output 17 27 22 23 24 25 12 16 26 by k40eedi
request gpiochip0 input 5 6 pull-up by k40eedi
request gpiochip0 input 13 by k40eedi" ] || fail "the request: $(head -n 3 "$log")"

# The refusals, each before the screen: status 1, one line that says what to do.
lines="k40eedi --list-ports lists the chips"
while IFS='|' read -r settings args want; do
  eval "run $settings -- $args --read read.cfg"
  expect 1 "" "k40eedi: $want"
  [ ! -e read.cfg ] || fail "$args: a refusal made the file"
done <<TABLE
|--port gpio:gpiochip7|no GPIO chip gpiochip7 found; $lines (name, label, lines)
|--port gpio:/dev/null|/dev/null is not a GPIO chip; $lines
K40_GPIO_REFUSE=permission|--port gpio:gpiochip0|cannot open the GPIO chip gpiochip0: no permission; $advice
K40_GPIO_REFUSE=permission|--port gpio|cannot look at the GPIO chips: no permission; $advice
K40_GPIO_HELD=gpiochip0:27=spi0-cs|--port gpio|the GPIO line 27 (SCL) of gpiochip0 is in use by "spi0-cs"; end the program that holds it or turn off the function that claims it (a device-tree overlay), or wire the adapter elsewhere with --wiring FILE
K40_GPIO_CHIPS=gpiochip0=gpio-mockup-A:8|--port gpio|no Raspberry Pi GPIO header found (no chip labelled pinctrl-bcm2835, pinctrl-bcm2711, pinctrl-rp1); name the chip with --port gpio:CHIP and give its wiring with --wiring FILE
|--port gpio:gpiochip1|gpiochip1 (raspberrypi-exp-gpio) is not a Raspberry Pi's GPIO header, for which the default wiring is; give its wiring with --wiring FILE
TABLE
[ ! -s "$log" ] || ! grep -q "^request" "$log" || fail "a refusal requested lines: $(cat "$log")"

# A wiring of its own: offsets and names, p16 through an inverting buffer, on the Pi 5's chip.
cat >own.toml <<'TOML'
reset = { line = 17 }
SCL = { line = "GPIO27" }
SDA = { line = 22 }
clock = { line = 23 }
data_enable = { line = 24 }
write_data = { line = 25 }
mhz_enable = { line = 12 }
p09 = { line = 16 }
p16 = { line = 26, inverted = true }
SDA_in = { line = 5 }
decoder_data = { line = "GPIO6" }
power = { line = 13 }
TOML
run K40_GPIO_CHIPS="gpiochip0=gpio-brcmstb@107d508500:32 gpiochip4=pinctrl-rp1:54" \
  K40_GPIO_ADAPTER=gpiochip4 K40_GPIO_WIRING=own.toml -- --port gpio --wiring own.toml --read read.cfg
read_ok
# The same wiring with an adapter whose p16 has no inverter: the stand-in sees p16 leave its rest.
run -- --port gpio --wiring own.toml --read read.cfg
grep -qx "misuse: p16 first driven away from its rest" "$log" || fail "the inverted p16 was not seen"

# Wirings the chip refuses (status 1) or the file does (status 2).
sed 's/^power = .*/power = { line = 60 }/' own.toml >far.toml
sed 's/^decoder_data = .*/decoder_data = { line = "SPI_MOSI" }/' own.toml >unnamed.toml
sed 's/^power = .*/power = { line = 22 }/' own.toml >twice.toml
sed 's/^power = .*/power = { line = "GPIO22" }/' own.toml >same.toml
sed '/^power/d' own.toml >short.toml
printf 'SCL = { line = 13 }\n' >taken.toml
printf 'SCL = { line = "GPIO13" }\n' >taken_by_name.toml
printf 'p16 = { line = 26, inverted = true }\n' >partial.toml
while IFS='|' read -r file want_status want; do
  run -- --port gpio --wiring "$file" --read read.cfg
  expect "$want_status" "" "k40eedi: $want"
done <<TABLE
far.toml|1|the wiring puts power on the line 60, but gpiochip0 has lines 0-57; give a wiring of that chip with --wiring FILE
unnamed.toml|1|gpiochip0 has no line called "SPI_MOSI" (for decoder_data); gpioinfo gpiochip0 lists its lines
same.toml|1|the wiring puts SDA and power on the same line 22 of gpiochip0; give each its own
twice.toml|2|twice.toml:12: the GPIO line 22 is named twice, for SDA and power; give each line one of its own
taken.toml|2|taken.toml:1: SCL takes the GPIO line 13, where power is by default; give power a line of its own (power = { line = ... })
taken_by_name.toml|1|the wiring puts SCL and power on the same line 13 of gpiochip0; power is there by default: give power a line of its own in the wiring file
TABLE
# A wiring file of a few lines keeps the default for the others, on the header's chip only.
run K40_GPIO_WIRING=partial.toml -- --port gpio --wiring partial.toml --read read.cfg
read_ok
run K40_GPIO_CHIPS="gpiochip0=gpio-mockup-A:32" -- --port gpio:gpiochip0 --wiring short.toml --read read.cfg
expect 1 "" "k40eedi: gpiochip0 (gpio-mockup-A) is not a Raspberry Pi's GPIO header, for which the default wiring is; the wiring file leaves out power: give every line its line of this chip"
echo "ok"
