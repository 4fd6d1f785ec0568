// What the stand-ins for the port libraries have behind the port they open: the simulated adapter
// and pager of sim/, set up from the environment as k40eedi-sim's options set them up:
//
//   K40_STANDIN_PAGER   the pager's memory file, as k40eedi-sim --pager FILE: made with the
//                       factory content where missing, saved when the port is closed
//   K40_STANDIN_FAULTS  faults by k40eedi-sim's names (--fault NAME), separated by spaces
//   K40_STANDIN_TRACE   a VCD trace of the adapter lines, as k40eedi-sim --trace FILE, with the
//                       list of the rules the drivers broke beside it (FILE.violations.txt)
//   K40_STANDIN_VIOLATIONS  a file that gets the chips' violations (sim/violations.h) when the
//                       port is closed, with or without a trace
//   K40_STANDIN_SIGNAL_AT  a signal raised at an event of the lines, as SIGNAL:EVENT:N
//                       (sim/signal_at.h), as K40EEDI_SIM_SIGNAL_AT raises it in k40eedi-sim
//   K40_STANDIN_LOG     a file that gets a line for each call other than the line I/O, and a
//                       "misuse: ..." line for each call that the library's manual does not allow
#pragma once

#include <optional>
#include <string>

#include "console/platform.h"
#include "sim/adapter.h"
#include "sim/pager.h"
#include "sim/signal_at.h"
#include "sim/vcd.h"

namespace standin {

std::string env(const char* name);
// Ends the program with status 99 and the stand-in's complaint: a test set up wrongly.
[[noreturn]] void give_up(const std::string& why);
// A line in the call log.
void log(const std::string& line);

// The adapter and pager on `clock`, the time at which the port's lines change.
struct Hardware {
  platform::Clock& clock;
  sim::Adapter adapter;
  sim::Pager pager;
  std::optional<sim::VcdTrace> trace;
  std::optional<sim::SignalTrigger> trigger;
  std::string pager_file;
  std::uint64_t trace_origin = 0;  // the clock at the trace's time 0

  explicit Hardware(platform::Clock& line_clock);
  // Keeps what the pager holds and ends the trace with its violations, as k40eedi-sim does when
  // it ends.
  void finish();
};

}  // namespace standin
