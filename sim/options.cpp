// Parsing of k40eedi-sim's command line.
#include "sim/options.h"

#include <cstring>

namespace sim {

namespace {

struct FaultName {
  const char* name;
  bool Faults::*flag;
  const char* what;
};

constexpr FaultName fault_table[] = {
    {"no-power", &Faults::no_power, "the adapter sees no supply on pin 12"},
    {"no-eeprom", &Faults::no_eeprom, "the pager has no AT24C02 EEPROM"},
    {"no-decoder", &Faults::no_decoder, "the pager has no PCF5001 decoder"},
    {"stuck-bits", &Faults::stuck_bits, "one EEPROM byte has bits that cannot be written"},
    {"slow-write", &Faults::slow_write,
     "the EEPROM's write cycle lasts longer than the program waits"},
};

bool set_fault(const std::string& name, Faults& faults) {
  for (const auto& f : fault_table) {
    if (name == f.name) {
      faults.*f.flag = true;
      return true;
    }
  }
  return false;
}

std::string known_faults() {
  std::string s;
  for (const auto& f : fault_table) {
    if (!s.empty()) s += ", ";
    s += f.name;
  }
  return s;
}

}  // namespace

std::string parse_options(int argc, char* argv[], Options& options) {
  options = Options{};
  options.program_args.push_back(argc > 0 ? argv[0] : nullptr);
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the program's own arguments begin here

    // "--name value" or "--name=value".
    std::string name = arg;
    std::string value;
    bool has_value = false;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    auto refuse_value = [&]() -> std::string {
      return has_value ? "option " + name + " takes no value" : std::string{};
    };

    if (name == "--help" || name == "-h") {
      if (auto e = refuse_value(); !e.empty()) return e;
      options.help = true;
    } else if (name == "--fast") {
      if (auto e = refuse_value(); !e.empty()) return e;
      options.fast = true;
    } else if (name == "--no-power") {
      if (auto e = refuse_value(); !e.empty()) return e;
      options.faults.no_power = true;
    } else if (name == "--pager" || name == "--trace" || name == "--fault") {
      if (!take_value()) return "option " + name + " needs an argument";
      if (value.empty()) return "option " + name + " needs a non-empty argument";
      if (name == "--pager") {
        options.pager_file = value;
      } else if (name == "--trace") {
        options.trace_file = value;
      } else if (!set_fault(value, options.faults)) {
        return "unknown fault '" + value + "' (known faults: " + known_faults() + ")";
      }
    } else {
      return "unknown option '" + arg + "'";
    }
  }
  for (; i < argc; ++i) options.program_args.push_back(argv[i]);
  options.program_args.push_back(nullptr);  // argv[argc], as for main
  return {};
}

std::string usage(const char* program) {
  const std::string p = program != nullptr && *program != '\0' ? program : "k40eedi-sim";
  std::string s;
  s += "Usage: " + p + " [options] [--] [5001]\n";
  s += "Runs the pager service tool on a simulated adapter and pager in this terminal (80 x 25).\n";
  s += "With the argument 5001 it runs the PCF5001 array programmer, otherwise the pager\n";
  s += "configuration editor. The options describe the simulated hardware:\n";
  s += "  --pager FILE    keep the pager's memory in FILE between runs: 370 bytes, the 256-byte\n";
  s += "                  EEPROM image, then decoder arrays 1, 2, 3 with one byte per bit (the\n";
  s += "                  layout of a configuration file). A missing FILE is created with the\n";
  s += "                  factory content. Without this option the pager lives in memory.\n";
  s += "  --fault NAME    give the simulated hardware a fault (may be repeated):\n";
  for (const auto& f : fault_table) {
    std::string line = "                    ";
    line += f.name;
    line.resize(34, ' ');
    s += line + f.what + "\n";
  }
  s += "  --no-power      the same as --fault no-power\n";
  s += "  --trace FILE    write every change of the adapter lines to FILE as a VCD waveform\n";
  s += "  --fast          virtual clock: transfers take no real time\n";
  s += "  -h, --help      show this text and exit\n";
  return s;
}

}  // namespace sim
