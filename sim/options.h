// The command line of k40eedi-sim: options of the simulated hardware first, then the program's own
// arguments, handed on unchanged.
//
//   k40eedi-sim [options] [--] [5001]
#pragma once

#include <string>
#include <vector>

namespace sim {

// Faults of the simulated pager and adapter.
struct Faults {
  bool no_power = false;    // the adapter reports no supply on pin 12
  bool no_eeprom = false;   // no AT24C02 on the bus
  bool no_decoder = false;  // no PCF5001 on its lines
  bool stuck_bits = false;  // one EEPROM byte keeps some of its bits whatever is written
  bool slow_write = false;  // the EEPROM's write cycle lasts longer than the driver waits
};

struct Options {
  std::string pager_file;  // where the pager's memory lives between runs; empty: in memory only
  std::string trace_file;  // VCD trace of the adapter lines; empty: none
  bool fast = false;       // virtual clock: transfers take no real time
  bool help = false;
  Faults faults;
  // The program's own command line as main receives it: argv[0], the arguments after the options,
  // and a closing null pointer.
  std::vector<char*> program_args;
  int program_argc() const { return static_cast<int>(program_args.size()) - 1; }
  char** program_argv() { return program_args.data(); }
};

// Parses argv. Returns an empty string on success, else a message that names the fault (unknown
// option, missing argument, unknown fault name). Touches no terminal and no file.
std::string parse_options(int argc, char* argv[], Options& options);

// The usage text, several lines, each ending in a newline.
std::string usage(const char* program);

}  // namespace sim
