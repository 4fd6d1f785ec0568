// The table of back ends: every kind of programming adapter k40eedi knows, one row each, and what
// the program does with one (choose it by --port, list its devices, open one with its wiring,
// describe it in --help, complete its --port words, check the user's access to it). Nothing else
// of the program names a back end: k40eedi's entry, its --help, the bash completion (through the
// hidden option --port-words) and the README's list of ports (held to the table by a test) all
// come from here.
//
// A build may leave a back end out (CMake's K40_PARPORT, K40_FTDI, K40_GPIO: its library is
// missing or the option is off). Its row then keeps only what the messages need, its word, name
// and Debian package, and counts nowhere else: not in --help, --list-ports or the completion.
//
// Adding a fifth back end:
//   1. its source pair ports/NAME.{h,cpp} (a platform::PortBackend, on console/latch.h's register
//      latch, with a wiring of its own on ports/wiring_file.h's pin layer where it has pins);
//   2. its row in ports/backends.cpp, the operations under `#if K40_NAME`;
//   3. its CMake option K40_NAME beside the others in CMakeLists.txt (its library, its package);
//   4. its stand-in in tests/standin/ and its tests, both under `if(K40_NAME)`, and its word in
//      the real-port scripts' list of back ends (real_port_backends in CMakeLists.txt,
//      tests/e2e/lib.sh);
//   5. its udev rule in udev/ and its package in scripts/setup.sh;
//   6. its README section and its line in the README's list of ports ("### Choosing a port").
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/platform.h"

namespace ports {

// Something in the way of the user's access to a back end's devices, and what to do about it.
struct Finding {
  std::string what;  // "/dev/gpiochip0 belongs to the group gpio, which you are not in"
  std::string fix;   // "sudo adduser $USER gpio, then log in again"
  bool note = false;  // worth knowing, but nothing in the way (an FT232H without a serial number)
};

// Where each adapter line is on the connector the user wires, for the adapter check: by the order
// of adapter::lines, "DB-25 pin 2", "AC0", "GPIO 17 (header pin 11)", with a word for a line
// through an inverter; and what a meter shows there for a high output.
struct Places {
  std::vector<std::string> of;
  std::string high;
};

// What --list-ports shows of a back end: a line per device found; the message when it could not
// look (an empty list is no error).
struct Listing {
  std::string lines;
  std::string error;
};

// A port opened, or the message and the exit status of why not.
struct Opened {
  std::unique_ptr<platform::PortBackend> port;
  std::string error;
  int status = 1;
};

// What a back end does with its library: only a build that has the library has them.
struct Operations {
  Listing (*list)();
  // Opens `port` (a name the row takes) with the wiring file `wiring` (empty: the default).
  Opened (*open)(const std::string& port, const std::string& wiring);
  // The user's access to the devices: the device nodes, their groups, the udev rule, and what
  // else stands in the way of this back end (for the parallel port the ppdev and lp drivers).
  std::vector<Finding> (*check_access)();
  // The places of the lines with the wiring file `wiring` (empty: the default; a file that
  // cannot be read gives the default's places, since the open refuses it).
  Places (*places)(const std::string& wiring);
};

struct Backend {
  const char* word;     // its --port word ("ftdi"); the parallel port's names are the kernel's
  const char* name;     // what the messages call it: "the FT232H"
  const char* package;  // the Debian package that brings its library: "libftdi1-dev"
  const char* section;  // the README's section about it
  // Whether `port` (--port's value) names one of its ports.
  bool (*takes)(const std::string& port);
  // Its --port values as the README lists them ("ftdi", "ftdi:SERIAL", ...).
  std::vector<std::string> forms;
  // The words of --help: the adapter ("an FT232H on the USB (--port ftdi)"), --port's values,
  // what --list-ports lists, the access the user needs, "no such adapter" for --list-ports, and
  // whose wiring --wiring gives (null: it takes none) with a line of its wiring file.
  const char* adapter;
  const char* port_help;
  const char* listed;
  const char* access;
  const char* none;
  const char* wiring;
  const char* wiring_example;
  // --port's completion words.
  std::vector<std::string> (*words)();
  const Operations* ops;  // null: this build left it out
};

// Every row, those left out too, in the table's order; the first is the default without --port.
std::span<const Backend> all_backends();
// The rows this build has.
std::vector<const Backend*> backends();

// The row that takes `port` (empty: the default), whether built or not; null for a name that no
// row takes, where the build has no default.
const Backend* backend_for(const std::string& port);

// "this k40eedi was built without the FT232H back end; ..." for a row left out.
std::string left_out_message(const Backend& row);

// The words of a list: "a, b and c" (`last` " and " or " or "; `between` ", " or "; ").
std::string join(const std::vector<std::string>& words, const char* last,
                 const char* between = ", ");

// The access checks' parts, for the rows and their tests.
// The user's access to the device node `path`: nothing, or the finding (missing, the group
// that would give access and whether the user is in it, the mode) with its fix.
std::vector<Finding> check_device(const std::string& path);
// The udev rule `rule` in one of `folders` (the system's rule folders by default).
std::vector<Finding> check_udev_rule(const std::string& rule,
                                     const std::vector<std::string>& folders = {});

}  // namespace ports
