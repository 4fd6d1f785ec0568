// k40eedi: the program on the programming adapter at a parallel port, in the terminal.
//
//   k40eedi [--port NAME] [--list-ports] [batch options] [--help] [--version] [--] [5001]
//
// The options choose the port (app/port_options.h); what follows them is the program's own
// command line, handed on unchanged. Everything that can go wrong with the port is said before
// the screen opens.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/port_options.h"
#include "app/program.h"
#include "app/series.h"
#include "app/stop.h"
#include "console/parport.h"
#include "console/stop.h"
#include "console/terminal.h"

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
  {
    const auto line = k40::port_command_line(options);
    k40::add_batch_options(line->app, batch);
    std::string e = line->parse(argc, argv, options);
    if (e.empty()) e = k40::check_batch_options(batch, options.program_argc(), options.program_argv());
    if (!e.empty()) {
      std::fputs(line->usage_error(e).c_str(), stderr);
      return 2;
    }
    if (options.help || options.version) {
      std::fputs((options.help ? line->help() : line->version()).c_str(), stdout);
      return 0;
    }
  }
  if (options.list_ports) return list_ports();
  if (const std::string e = k40::check_batch_files(batch); !e.empty()) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
    return k40::batch_status::refused;
  }

  std::string error;
  auto port = platform::open_parallel_port(options.port, error);
  if (!port) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, error.c_str());
    return 1;
  }
  platform::RealClock clock;
  if (batch.batch()) {
    platform::install(nullptr, port.get(), &clock);
    batch.series = k40::series_command;
    return k40::run_batch(batch, k40::port_program);
  }
  k40::load_at_start(batch);
  // A stop brings the adapter to rest inside k40::run; the terminal is restored when it goes out
  // of scope, and the port released when main returns.
  k40::Ending ending;
  try {
    auto terminal = platform::open_terminal();
    platform::install(terminal.get(), port.get(), &clock);
    ending = k40::run(options.program_argc(), options.program_argv());
    if (!ending.stopped) terminal->present();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, e.what());
    return 1;
  }
  if (const std::string m = k40::stop_message(ending); !m.empty())
    std::fprintf(stderr, "%s: %s\n", k40::port_program, m.c_str());
  return ending.status;
}
