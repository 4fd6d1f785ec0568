// k40eedi: the program on the programming adapter at a parallel port or an FT232H, in the
// terminal.
//
//   k40eedi [--port NAME] [--wiring FILE] [--list-ports] [batch options] [--help] [--version]
//           [--] [5001]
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
#include "app/stop.h"
#include "console/ftdi.h"
#include "console/parport.h"
#include "console/stop.h"
#include "console/terminal.h"

namespace {

constexpr char no_port[] =
    "no port found: no parallel port (the kernel modules parport_pc and ppdev give one its "
    "device) and no FT232H on the USB; connect the programming adapter (or use k40eedi-sim, the "
    "simulated pager)";

// The parallel ports, then the FT232H adapters; a failure only where neither gives a port.
int list_ports() {
  std::vector<platform::ParallelPortInfo> ports;
  const std::string parallel_error = platform::find_parallel_ports(ports);
  std::vector<platform::FtdiDeviceInfo> devices;
  const std::string usb_error = platform::find_ftdi_devices(devices);
  if (ports.empty() && devices.empty()) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program,
                 usb_error.empty() ? no_port : parallel_error.c_str());
    if (!usb_error.empty()) std::fprintf(stderr, "%s: %s\n", k40::port_program, usb_error.c_str());
    return 1;
  }
  std::fputs(platform::describe_parallel_ports(ports).c_str(), stdout);
  std::fputs(platform::describe_ftdi_devices(devices).c_str(), stdout);
  if (!usb_error.empty()) std::fprintf(stderr, "%s: %s\n", k40::port_program, usb_error.c_str());
  return 0;
}

// The port that --port names, or null with the message and the exit status.
std::unique_ptr<platform::PortBackend> open_port(const k40::PortOptions& options,
                                                 platform::FtdiPort*& usb, int& status) {
  usb = nullptr;
  status = 1;
  std::string error;
  if (platform::is_ftdi_port(options.port)) {
    ftdi::Wiring wiring = ftdi::default_wiring();
    if (!options.wiring.empty())
      if (const std::string e = ftdi::read_wiring(options.wiring, wiring); !e.empty()) {
        std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
        status = 2;
        return nullptr;
      }
    auto port = platform::open_ftdi_port(options.port, wiring, error);
    if (port) {
      usb = port.get();
      return port;
    }
  } else if (!options.wiring.empty()) {
    std::fprintf(stderr, "%s: --wiring is the wiring of an FT232H; use it with --port ftdi\n",
                 k40::port_program);
    status = 2;
    return nullptr;
  } else if (auto port = platform::open_parallel_port(options.port, error)) {
    return port;
  }
  std::fprintf(stderr, "%s: %s\n", k40::port_program, error.c_str());
  return nullptr;
}

// An adapter that went away is said last, and the run counts as failed.
int after_run(platform::FtdiPort* usb, int status) {
  if (usb == nullptr || !usb->gone()) return status;
  std::fprintf(stderr, "%s: %s\n", k40::port_program, platform::ftdi_gone_message().c_str());
  return status == 0 ? 1 : status;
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

  platform::FtdiPort* usb = nullptr;
  int status = 1;
  auto port = open_port(options, usb, status);
  if (!port) return status;
  // The FT232H back end is the clock as well: it sends its queue before each wait.
  platform::RealClock host_clock;
  platform::Clock& clock = usb != nullptr ? static_cast<platform::Clock&>(*usb) : host_clock;
  if (batch.batch()) {
    // A crash brings the lines to rest here too, as under the editor's terminal.
    platform::catch_crash_signals();
    platform::install(nullptr, port.get(), &clock);
    return after_run(usb, k40::run_batch(batch, k40::port_program));
  }
  k40::load_at_start(batch);
  // A stop brings the adapter to rest inside k40::run; the terminal is restored when it goes out
  // of scope, and the port released when main returns.
  k40::Ending ending;
  try {
    auto terminal = platform::open_terminal();
    std::unique_ptr<platform::Frontend> flushing;
    if (usb != nullptr) flushing = std::make_unique<platform::FlushingFrontend>(*terminal, *usb);
    platform::install(flushing ? flushing.get() : terminal.get(), port.get(), &clock);
    ending = k40::run(options.program_argc(), options.program_argv());
    if (!ending.stopped) terminal->present();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, e.what());
    return 1;
  }
  if (const std::string m = k40::stop_message(ending); !m.empty())
    std::fprintf(stderr, "%s: %s\n", k40::port_program, m.c_str());
  return after_run(usb, ending.status);
}
