// k40eedi: the program on the programming adapter at a parallel port, in the terminal.
//
//   k40eedi [--port NAME] [--list-ports] [batch options] [--help] [--version] [--] [5001]
//
// The options choose the port (app/port_options.h); what follows them is the program's own
// command line, handed on unchanged. Everything that can go wrong with the port is said before
// the screen opens.
#include <cstdio>
#include <string>
#include <vector>

#include "app/port_options.h"
#include "app/runner.h"
#include "console/parport.h"
#include "console/stop.h"

namespace {

int list_ports() {
  std::vector<platform::ParallelPortInfo> ports;
  if (const std::string e = platform::find_parallel_ports(ports); !e.empty()) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
    return 1;
  }
  std::fputs(platform::describe_parallel_ports(ports).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  platform::set_program_name(k40::port_program);
  platform::ignore_broken_pipe();  // a reader of the output that goes away never stops a transfer
  k40::PortOptions options;
  k40::BatchOptions batch;
  if (const int status =
          k40::read_command_line(k40::port_command_line(options), argc, argv, options, batch);
      status >= 0)
    return status;
  if (options.list_ports) return list_ports();

  std::string error;
  auto port = platform::open_parallel_port(options.port, error);
  if (!port) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, error.c_str());
    return 1;
  }
  platform::RealClock clock;
  // The port is released when main returns.
  return k40::run_program(k40::port_program, batch, options.program_argc(),
                          options.program_argv(), port.get(), &clock, nullptr);
}
