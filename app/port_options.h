// The command line of k40eedi: which port (a parallel port, or an FT232H or a GPIO chip and its
// wiring), then the program's own arguments, handed on unchanged (console/command_line.h).
//
//   k40eedi [--port NAME] [--wiring FILE] [--list-ports] [--help] [--version] [--] [5001]
#pragma once

#include <memory>
#include <string>

#include "console/command_line.h"

namespace k40 {

inline constexpr char port_program[] = "k40eedi";

struct PortOptions : platform::Invocation {
  std::string port;         // the port to use by its name; empty: the default port
  std::string wiring;       // the FT232H's or GPIO chip's wiring file; empty: the default
  bool list_ports = false;  // list the ports found and end
  bool port_words = false;  // print --port's completion words and end (not in --help)
};

// The command line with k40eedi's options, bound to `options`: parse() fills them in, and it
// writes the help text, the version and the usage errors.
std::unique_ptr<platform::CommandLine> port_command_line(PortOptions& options);

}  // namespace k40
