// k40eedi: the program on the programming adapter at a parallel port, an FT232H or the lines of a
// GPIO chip, in the terminal.
//
//   k40eedi [--port NAME] [--wiring FILE] [--list-ports] [batch options] [--help] [--version]
//           [--] [5001]
//
// The options choose the port (app/port_options.h); what follows them is the program's own
// command line, handed on unchanged. Everything that can go wrong with the port is said before
// the screen opens.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/adapter_check.h"
#include "app/port_access.h"
#include "app/port_options.h"
#include "app/runner.h"
#include "ports/ftdi.h"
#include "app/series.h"
#include "ports/gpio.h"
#include "ports/parport.h"
#include "console/platform.h"
#include "console/stop.h"

namespace {

constexpr char no_port[] =
    "no port found: no parallel port (the kernel modules parport_pc and ppdev give one its "
    "device), no FT232H on the USB and no GPIO chip; connect the programming adapter (or use "
    "k40eedi-sim, the simulated pager)";

// The parallel ports, the FT232H adapters, then the GPIO chips; a failure only where none gives a
// port.
int list_ports() {
  std::vector<platform::ParallelPortInfo> ports;
  const std::string parallel_error = platform::find_parallel_ports(ports);
  std::vector<platform::FtdiDeviceInfo> devices;
  const std::string usb_error = platform::find_ftdi_devices(devices);
  std::vector<platform::GpioChipInfo> chips;
  const std::string gpio_error = platform::find_gpio_chips(chips);
  const auto say = [](const std::string& e) {
    if (!e.empty()) std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
  };
  if (ports.empty() && devices.empty() && chips.empty()) {
    say(usb_error.empty() && gpio_error.empty() ? no_port : parallel_error);
    say(usb_error);
    say(gpio_error);
    return 1;
  }
  std::fputs(platform::describe_parallel_ports(ports).c_str(), stdout);
  std::fputs(platform::describe_ftdi_devices(devices).c_str(), stdout);
  std::fputs(platform::describe_gpio_chips(chips).c_str(), stdout);
  say(usb_error);
  say(gpio_error);
  return 0;
}

// A --port value that names no kind of port: not a parallel port's name (parportN, or its /dev
// path), not an FT232H's or a GPIO chip's form. The message names the kinds, and the form in
// lower case where that is one; empty for a name of a kind, found or not.
std::string no_kind_of_port(const std::string& port) {
  // libieee1284 names a port it has only guessed by its base address (0x378).
  const auto parallel = [](std::string p) {
    if (p.rfind("/dev/", 0) == 0) p.erase(0, 5);
    const auto numbered = [&p](const char* prefix, const char* digits) {
      const std::size_t n = std::strlen(prefix);
      return p.size() > n && p.rfind(prefix, 0) == 0 &&
             p.find_first_not_of(digits, n) == std::string::npos;
    };
    return numbered("parport", "0123456789") || numbered("0x", "0123456789abcdefABCDEF");
  };
  const auto of_a_kind = [&](const std::string& p) {
    return p.empty() || parallel(p) || platform::is_ftdi_port(p) || platform::is_gpio_port(p);
  };
  if (of_a_kind(port)) return {};
  std::string lower = port;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "no kind of port is called '" + port + "'" +
         (of_a_kind(lower) ? "; the names are in lower case: --port " + lower : "") +
         "; --port takes a parallel port (parport0, parport1, ... or /dev/parport0, ...), an "
         "FT232H (ftdi, ftdi:SERIAL, ftdi:VID:PID) or a GPIO chip (gpio, gpio:CHIP); " +
         k40::port_program + " --list-ports lists those found";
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
  } else if (platform::is_gpio_port(options.port)) {
    gpio::Wiring wiring;
    if (!options.wiring.empty())
      if (const std::string e = gpio::read_wiring(options.wiring, wiring); !e.empty()) {
        std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
        status = 2;
        return nullptr;
      }
    if (auto port = platform::open_gpio_port(options.port,
                                             options.wiring.empty() ? nullptr : &wiring, error))
      return port;
  } else if (!options.wiring.empty()) {
    std::fprintf(stderr,
                 "%s: --wiring is the wiring of an FT232H or a GPIO chip; use it with --port ftdi "
                 "or --port gpio\n",
                 k40::port_program);
    status = 2;
    return nullptr;
  } else if (auto port = platform::open_parallel_port(options.port, error)) {
    return port;
  }
  std::fprintf(stderr, "%s: %s\n", k40::port_program, error.c_str());
  return nullptr;
}

// Where each adapter line is on the connector the technician wires, for --check-adapter: the
// DB-25 pin, the FT232H's pin, the GPIO line and its header pin, as the wiring (already read by
// open_port) puts them.
k40::AdapterCheck adapter_check(const k40::PortOptions& options, const k40::BatchOptions& batch) {
  k40::AdapterCheck check;
  check.program = k40::port_program;
  check.adapter = options.port.empty() ? "the default parallel port" : options.port;
  check.step_ms = batch.step_ms;
  check.place = k40::db25_place;
  const auto inverted = [](bool i) { return std::string(i ? " (through an inverter)" : ""); };
  if (platform::is_ftdi_port(options.port)) {
    ftdi::Wiring w = ftdi::default_wiring();
    if (!options.wiring.empty()) (void)ftdi::read_wiring(options.wiring, w);
    check.high = "3.3 V (5 V behind a buffer)";
    // Without a serial number an adapter can be named only by its USB ids, which two share.
    std::vector<platform::FtdiDeviceInfo> devices;
    if (platform::find_ftdi_devices(devices).empty())
      for (const platform::FtdiDeviceInfo& d : devices)
        if (d.serial.empty() && d.error.empty())
          check.access.push_back(
              {"the FT232H " + d.description + " has no serial number, so --port ftdi:SERIAL "
               "cannot pick it beside another",
               "write one into its EEPROM (ftdi_eeprom), or name it by --port ftdi:VID:PID",
               false});
    check.place = [w, inverted](const adapter::Line& line) {
      return ftdi::pin_name(w.of(line).pin) + inverted(w.of(line).inverted);
    };
  } else if (platform::is_gpio_port(options.port)) {
    gpio::Wiring w = gpio::default_wiring();
    if (!options.wiring.empty()) (void)gpio::read_wiring(options.wiring, w);
    check.high = "5 V behind the buffer, 3.3 V at the header";
    check.place = [w, inverted](const adapter::Line& line) {
      const gpio::Wire& wire = w.of(line);
      if (!wire.name.empty()) return "the line " + wire.name + inverted(wire.inverted);
      const int pin = gpio::header_pin(wire.offset);
      return "GPIO " + std::to_string(wire.offset) +
             (pin != 0 ? " (header pin " + std::to_string(pin) + ")" : "") +
             inverted(wire.inverted);
    };
  }
  return check;
}

// An adapter that went away is said last, and the run counts as failed.
int after_run(platform::FtdiPort* usb, int status) {
  if (usb == nullptr || !usb->gone()) return status;
  std::fprintf(stderr, "%s: %s\n", k40::port_program, platform::ftdi_gone_message().c_str());
  return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char* argv[]) {
  platform::open_standard_files();
  platform::set_program_name(k40::port_program);
  platform::ignore_broken_pipe();  // a reader of the output that goes away never stops a transfer
  k40::PortOptions options;
  k40::BatchOptions batch;
  if (const int status =
          k40::read_command_line(k40::port_command_line(options), argc, argv, options, batch);
      status >= 0)
    return status;
  if (options.list_ports) return list_ports();
  if (const std::string e = k40::check_batch_files(batch); !e.empty()) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
    return k40::batch_status::refused;
  }

  if (const std::string e = no_kind_of_port(options.port); !e.empty()) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
    return k40::batch_status::refused;
  }
  platform::FtdiPort* usb = nullptr;
  int status = 1;
  auto port = open_port(options, usb, status);
  if (!port) {
    // The adapter check says what stands in the way of the port, with the fixes.
    if (batch.check_adapter && !platform::is_ftdi_port(options.port) &&
        !platform::is_gpio_port(options.port))
      for (const k40::AccessFinding& f : k40::parport_access(options.port))
        std::fprintf(stderr, "%s: access: %s; %s\n", k40::port_program, f.what.c_str(),
                     f.fix.c_str());
    return status;
  }
  // The FT232H back end is the clock as well, and its own front end around the terminal.
  platform::RealClock host_clock;
  platform::Clock& clock = usb != nullptr ? static_cast<platform::Clock&>(*usb) : host_clock;
  k40::FrontendWrap wrap;
  if (usb != nullptr)
    wrap = [usb](platform::Frontend& terminal) -> std::unique_ptr<platform::Frontend> {
      return std::make_unique<platform::FlushingFrontend>(terminal, *usb);
    };
  if (batch.check_adapter) {
    platform::catch_crash_signals();
    platform::install(nullptr, port.get(), &clock);
    return after_run(usb, k40::check_adapter(adapter_check(options, batch), stdout, stdin));
  }
  // A crash brings the lines to rest in a batch command too, as under the editor's terminal.
  if (batch.batch()) platform::catch_crash_signals();
  // The port is released when main returns.
  batch.series = k40::series_command;
  return after_run(usb, k40::run_program(k40::port_program, batch, options.program_argc(),
                                         options.program_argv(), port.get(), &clock, nullptr,
                                         wrap));
}
