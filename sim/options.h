// The command line of k40eedi-sim: options of the simulated hardware first, then the program's own
// arguments, handed on unchanged (console/command_line.h).
//
//   k40eedi-sim [--pager FILE] [--fault NAME]... [--no-power] [--trace FILE.vcd] [--fast]
//               [--pagers FOLDER]
//               [--help] [--version] [--] [5001]
#pragma once

#include <map>
#include <memory>
#include <string>

#include "console/command_line.h"

namespace sim {

inline constexpr char program[] = "k40eedi-sim";

// Faults of the simulated pager and adapter.
struct Faults {
  bool no_power = false;    // the adapter reports no supply on pin 12
  bool no_eeprom = false;   // no AT24C02 on the bus
  bool no_decoder = false;  // no PCF5001 on its lines
  bool stuck_bits = false;  // one EEPROM byte keeps some of its bits whatever is written
  bool slow_write = false;  // the EEPROM's write cycle lasts longer than the driver waits
  bool drop_out = false;    // the pager stops answering in the middle of an image write
  bool sda_open = false;    // the adapter's SDA in never reads the bus: an open wire at pin 10
};

struct Options : platform::Invocation {
  std::string pager_file;  // where the pager's memory lives between runs; empty: in memory only
  std::string trace_file;  // VCD trace of the adapter lines; empty: none
  bool fast = false;       // virtual clock: transfers take no real time
  Faults faults;
  // The bench of a series: the pager files of a folder, connected one after the other, and the
  // faults of single pagers among them by their number from 1 (--fault NAME@N).
  std::string pagers_folder;
  std::map<unsigned, Faults> pager_faults;
};

// The command line with k40eedi-sim's options, bound to `options`: parse() fills them in, and it
// writes the help text, the version and the usage errors.
std::unique_ptr<platform::CommandLine> command_line(Options& options);

// Parses argv into fresh options. Returns an empty string on success, else a message that names
// the fault (unknown option, missing argument, unknown fault name). Touches no terminal and no
// file.
std::string parse_options(int argc, char* argv[], Options& options);

// The help text: the usage line, what the program does, every option and fault.
std::string help_text();

// Gives `faults` the fault of this name, as --fault NAME does; false for an unknown name.
bool add_fault(const std::string& name, Faults& faults);
// A fault as --fault takes it: NAME for the hardware, NAME@N for the Nth pager of the bench
// (no-power@N is refused: that pager would never be seen). Empty when taken, else why not.
std::string take_fault(const std::string& given, Options& options);
// Every fault's name, separated by ", ".
std::string fault_names();

}  // namespace sim
