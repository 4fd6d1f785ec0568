// k40eedi's options.
#include "app/port_options.h"

#include <CLI/CLI.hpp>

namespace k40 {

namespace {

constexpr char description[] =
    "Runs the pager service tool on the programming adapter at a parallel port, in\n"
    "this terminal (80 x 25 or larger). With the argument 5001 it runs the PCF5001\n"
    "array programmer, otherwise the pager configuration editor. The port is the one\n"
    "at 0x378 where there is one, else the first that the system lists; --port picks\n"
    "another. The user needs access to the port's device (for /dev/parport0,\n"
    "membership of the group lp).";

}  // namespace

std::unique_ptr<platform::CommandLine> port_command_line(PortOptions& options) {
  auto line = std::make_unique<platform::CommandLine>(port_program, description, "[--] [5001]");
  CLI::App& app = line->app;
  app.add_option("--port", options.port,
                 "use the parallel port NAME (parport0, parport1, ...:\n"
                 "cards in a PCIe slot come after the board's own port)")
      ->type_name("NAME");
  app.add_flag("--list-ports", options.list_ports,
               "list the parallel ports found, with their names and\n"
               "base addresses, and end");
  return line;
}

}  // namespace k40
