// k40eedi's options.
#include "app/port_options.h"

namespace k40 {

namespace {

constexpr char description[] =
    "Runs the pager service tool on the programming adapter at a parallel port, in\n"
    "this terminal (80 x 25 or larger). With the argument 5001 it runs the PCF5001\n"
    "array programmer, otherwise the pager configuration editor. The port is the one\n"
    "at 0x378 where there is one, else the first that the system lists; --port picks\n"
    "another, also an FT232H on the USB (--port ftdi) or the lines of a GPIO chip\n"
    "(--port gpio). The user needs access to the port's device (for /dev/parport0,\n"
    "membership of the group lp; for an FT232H, the udev rule and membership of the\n"
    "group plugdev; for a GPIO chip, the udev rule and membership of the group gpio).";

}  // namespace

std::unique_ptr<platform::CommandLine> port_command_line(PortOptions& options) {
  auto line = std::make_unique<platform::CommandLine>(port_program, description, "[--] [5001]");
  line->add_value("--port", options.port,
                  "use the parallel port NAME (parport0, parport1, ...:\n"
                  "cards in a PCIe slot come after the board's own port),\n"
                  "or an FT232H: ftdi (the only one), ftdi:SERIAL,\n"
                  "ftdi:VID:PID (hexadecimal), or a GPIO chip: gpio\n"
                  "(a Raspberry Pi's header), gpio:CHIP (name, path\n"
                  "or label)",
                  "NAME");
  line->add_value("--wiring", options.wiring,
                  "the wiring of an FT232H or a GPIO chip, a TOML file\n"
                  "of one table per adapter line (SCL = { pin = \"AD4\" },\n"
                  "SCL = { line = 27 }) instead of the default wiring",
                  "FILE");
  line->add_flag("--list-ports", options.list_ports,
                 "list the parallel ports found, with their names and\n"
                 "base addresses, the FT232H adapters and the GPIO\n"
                 "chips, and end");
  return line;
}

}  // namespace k40
