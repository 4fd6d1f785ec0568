// The simulated adapter and pager behind a stand-in's port (tests/standin/hardware.h).
#include "tests/standin/hardware.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "sim/factory.h"
#include "sim/options.h"
#include "sim/violations.h"

namespace standin {

// An unset variable and an empty one both come back as "", so callers test only empty(); code that
// must tell them apart calls getenv itself, as the chip and device lists do.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

void give_up(const std::string& why) {
  std::fprintf(stderr, "stand-in: %s\n", why.c_str());
  std::exit(99);
}

// The file is opened for append and closed again for each line, so entries already written survive
// a program that a signal ends.
void log(const std::string& line) {
  const std::string path = env("K40_STANDIN_LOG");
  if (path.empty()) return;
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

Hardware::Hardware(platform::Clock& line_clock) : clock(line_clock) {
  platform::install(nullptr, &adapter, &clock);
  sim::PagerMemory memory = sim::factory_content();
  pager_file = env("K40_STANDIN_PAGER");
  if (!pager_file.empty()) {
    bool created = false;
    // The factory content goes in as a temporary copy because `memory` is also the output of the
    // same call.
    if (const std::string e =
            sim::read_pager_file(pager_file, sim::PagerMemory(memory), memory, created);
        !e.empty())
      give_up(e);
  }
  pager.load(memory);
  pager.attach(adapter);
  sim::Faults faults;
  std::istringstream names(env("K40_STANDIN_FAULTS"));
  for (std::string name; names >> name;)
    if (!sim::add_fault(name, faults))
      give_up("unknown fault '" + name + "' (known faults: " + sim::fault_names() + ")");
  pager.apply(faults);
  if (const std::string at = env("K40_STANDIN_SIGNAL_AT"); !at.empty()) {
    sim::SignalAt when;
    if (const std::string e = sim::parse_signal_at(at, when); !e.empty())
      give_up("K40_STANDIN_SIGNAL_AT: " + e);
    trigger.emplace(when);
    // The adapter keeps a pointer into this object's own optional, so a Hardware must stay at its
    // address and the trigger must not be emplaced again.
    adapter.chips.push_back(&*trigger);
  }
  if (const std::string path = env("K40_STANDIN_TRACE"); !path.empty()) {
    try {
      trace.emplace(path);
    } catch (const std::exception& e) {
      give_up(e.what());
    }
    trace->attach(adapter);
    // The clock need not start at zero (the FTDI engine's starts at the host's time), so finish()
    // passes this origin along with the violations listed beside the trace.
    trace_origin = clock.now();
  }
}

// Runs when the port is closed, or from the static Machine's destructor if the program ends with
// it open; closing destroys the owner of this object, so the destructor does not repeat it.
void Hardware::finish() {
  if (const std::string path = env("K40_STANDIN_VIOLATIONS"); !path.empty())
    if (const std::string e =
            sim::write_violations(path, pager.eeprom.violations, pager.decoder.violations);
        !e.empty())
      give_up(e);
  if (trace) {
    if (!trace->close(clock.now())) give_up("the trace could not be written");
    if (const std::string e =
            sim::write_violations(sim::violations_path(trace->path()), pager.eeprom.violations,
                                  pager.decoder.violations, trace_origin);
        !e.empty())
      give_up(e);
  }
  trace.reset();
  // Without a pager file, the memory started from factory content and its changes end with the
  // process.
  if (!pager_file.empty())
    if (const std::string e = sim::write_pager_file(pager_file, pager.memory()); !e.empty())
      give_up(e);
}

}  // namespace standin
