// The way out of a program stopped from outside (console/stop.h): the adapter's lines brought to
// rest at once, and what the stop cut short.
#pragma once

#include <functional>
#include <string>

#include "console/stop.h"

namespace k40 {

// How a run of the program ended: normally with its status, or stopped with 128 + the signal.
struct Ending {
  int status = 0;
  bool stopped = false;
  platform::Stopped stop{0, platform::StopCause::signal};
  const char* cut_short = nullptr;  // what the stop interrupted and what to do; null for nothing
};

// Runs the program (k40::main). A stop brings the adapter to rest (adapter_rest) and ends the
// run; the caller then restores the terminal, keeps what must be kept and reports the stop with
// stop_message().
Ending run(int argc, char* argv[]);
// The same for any part of the program that drives the adapter (the batch commands).
Ending run_guarded(const std::function<int()>& body);

// Brings the adapter's lines to rest at once, without the waits of the decoder's reset: the
// decoder's lines as its reset leaves them; then, where the adapter holds the two-wire bus (its
// reset line low), a start condition if a page write is open, so that the EEPROM drops the
// partial page instead of writing it, and the bus released as release_pin leaves it. The array
// programmer leaves the bus lines (D0-D2) alone, as it always does.
void adapter_rest();

// The line for standard error, without the program's name: what stopped the program and what it
// cut short. Empty for Ctrl-C, which ends the program only where it waits for a key.
std::string stop_message(const Ending& ending);

}  // namespace k40
