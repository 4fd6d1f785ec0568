// Parsing of k40eedi-sim's command line.
#include "sim/options.h"


#include <vector>

namespace sim {

namespace {

// One row of the fault table. The pointer to member names a field rather than one object's flag,
// so the same row can set that fault in the hardware's Faults, in a single pager's, or in a
// scratch copy.
struct FaultName {
  const char* name;
  bool Faults::*flag;
  const char* what;
};

// The row order is also the order in the help text and in the list of known faults.
constexpr FaultName fault_table[] = {
    {"no-power", &Faults::no_power, "the adapter sees no supply on pin 12"},
    {"no-eeprom", &Faults::no_eeprom, "the pager has no AT24C02 EEPROM"},
    {"no-decoder", &Faults::no_decoder, "the pager has no PCF5001 decoder"},
    {"stuck-bits", &Faults::stuck_bits, "one EEPROM byte has bits that cannot be written"},
    {"slow-write", &Faults::slow_write,
     "the EEPROM's write cycle lasts longer than the program waits"},
    {"drop-out", &Faults::drop_out, "the pager stops answering after 12 pages of an image write"},
    {"sda-open", &Faults::sda_open, "the adapter's SDA in (pin 10) never reads the bus"},
};

constexpr char description[] =
    "Runs the pager service tool on a simulated adapter and pager, in this terminal\n"
    "(80 x 25 or larger). With the argument 5001 it runs the PCF5001 array\n"
    "programmer, otherwise the pager configuration editor. The options describe the\n"
    "simulated hardware.";

std::string fault_list() {
  std::string s = "Faults for --fault NAME:";
  for (const auto& f : fault_table) {
    std::string line = "\n  ";
    line += f.name;
    // The 16 characters include the line break and two spaces, so a name has 13 left: "no-power"
    // gets five spaces after it, while a longer name than 13 would be cut short.
    line.resize(16, ' ');
    s += line + f.what;
  }
  return s + "\n";
}

}  // namespace

// The --fault callback keeps a reference to `options`, so `options` must outlive the returned
// object.
std::unique_ptr<platform::CommandLine> command_line(Options& options) {
  auto line = std::make_unique<platform::CommandLine>(program, description, "[--] [5001]");
  line->add_value("--pager", options.pager_file,
                   "keep the pager's memory in FILE between runs: 370 bytes,\n"
                   "the 256-byte EEPROM image, then decoder arrays 1, 2, 3\n"
                   "with one byte per bit (the layout of a configuration\n"
                   "file). A missing FILE is created with the factory\n"
                   "content. Without this option the pager lives in memory.",
                   "FILE");
  line->add_each(
      "--fault",
      "give the simulated hardware the fault NAME (listed below);\n"
      "NAME@N gives it to the Nth pager of --pagers only;\n"
      "may be given more than once",
      "NAME",
      [](const std::string& name) {
        // Tries the name on scratch options, so the message comes back with the real ones
        // untouched. The second callback drops its message; a refused name changes nothing there
        // either.
        Options o;
        return take_fault(name, o);
      },
      [&options](const std::string& name) { take_fault(name, options); });
  line->add_flag("--no-power", options.faults.no_power, "the same as --fault no-power");
  line->add_value("--trace", options.trace_file,
                  "write every change of the adapter lines to FILE.vcd\n"
                  "as a VCD waveform",
                  "FILE.vcd");
  line->add_flag("--fast", options.fast, "virtual clock: transfers take no real time");
  line->add_value("--pagers", options.pagers_folder,
                  "a bench for --write-each: the pager files of FOLDER (each\n"
                  "as --pager keeps one), connected one after the other in\n"
                  "name order; a pager is removed a second after its\n"
                  "transfer, the next connected a second later",
                  "FOLDER");
  line->add_footer(fault_list());
  return line;
}

// Only ever sets a flag, so repeated faults add up.
bool add_fault(const std::string& name, Faults& faults) {
  for (const auto& f : fault_table) {
    if (name == f.name) {
      faults.*f.flag = true;
      return true;
    }
  }
  return false;
}

std::string take_fault(const std::string& given, Options& options) {
  // Without an @, substr() up to npos takes the whole text as the name.
  const std::size_t at = given.find('@');
  const std::string name = given.substr(0, at);
  // The scratch copy checks the name before the number and shows by its flag, not its spelling,
  // whether the fault is no_power.
  Faults f;
  if (!add_fault(name, f))
    return "unknown fault '" + name + "' (known faults: " + fault_names() + ")";
  if (at == std::string::npos) return add_fault(name, options.faults), std::string();
  const std::string number = given.substr(at + 1);
  // At most six digits, so stoul() cannot throw and the value fits an unsigned. "x@", "x@0" and
  // "x@1@2" all end as 0 and are refused below.
  const bool digits = !number.empty() && number.size() <= 6 &&
                      number.find_first_not_of("0123456789") == std::string::npos;
  const unsigned n = digits ? static_cast<unsigned>(std::stoul(number)) : 0;
  if (n == 0) return "'" + given + "': give the pager's number from 1 after the @ (" + name + "@3)";
  if (f.no_power)
    return "'" + given + "' is refused: a pager without power would never be seen on the bench";
  // The first fault for a pager creates its entry with no faults set; a later one for the same
  // number joins it.
  add_fault(name, options.pager_faults[n]);
  return {};
}

std::string fault_names() {
  std::string s;
  for (const auto& f : fault_table) {
    if (!s.empty()) s += ", ";
    s += f.name;
  }
  return s;
}

std::string parse_options(int argc, char* argv[], Options& options) {
  // Clears what an earlier parse left, before the command line is bound to the object.
  options = Options{};
  return command_line(options)->parse(argc, argv, options);
}

std::string help_text() {
  Options options;
  return command_line(options)->help();
}

}  // namespace sim
