// The programming adapter on the lines of a GPIO chip through libgpiod 1.6 or 2.x (the Linux GPIO
// character device), wired as ports/gpio_wiring.h says, behind the same three PC-style
// registers as the parallel port. The waits are the host's, as for the parallel port.
//
// The outputs are one request, made with their levels at rest as its first values, so that no
// line moves when the program takes them; every change sets every line of that request, by
// offset, from the program's copy of every output. The inputs are requested
// with a pull-up where the adapter line has no driver of its own. The consumer is the program's
// name. Every way out sets the outputs to rest before it releases them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ports/gpio_wiring.h"
#include "console/platform.h"

namespace platform {

// The --port values that name a GPIO chip: "gpio" (the Raspberry Pi's header chip, found by its
// label) and "gpio:CHIP", CHIP a name (gpiochip0), a path (/dev/gpiochip0) or a label.
bool is_gpio_port(const std::string& name);

struct GpioChipInfo {
  std::string name;  // gpiochip0
  std::string label;
  unsigned lines = 0;
};

// The GPIO chips of the system. Returns an empty string, or the message when they could not be
// looked at (no permission); an empty list is no error.
std::string find_gpio_chips(std::vector<GpioChipInfo>& chips);
// One line each, as --list-ports shows them: gpio:NAME, the label, the number of lines.
std::string describe_gpio_chips(const std::vector<GpioChipInfo>& chips);

// Opens the chip that `name` picks (is_gpio_port) and requests the adapter's lines as `wiring`
// puts them, or as the default wiring does where `wiring` is null (then the chip must be a
// Raspberry Pi's header chip); returns the port with every output at rest. On failure returns
// null and puts the message, which names the chip or the line and says what to do, into `error`.
std::unique_ptr<PortBackend> open_gpio_port(const std::string& name, const gpio::Wiring* wiring,
                                            std::string& error);

}  // namespace platform
