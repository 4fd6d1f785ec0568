// --check-adapter: the programming adapter checked with no pager in it, before the first pager
// is trusted to it. In this order: what the back end found in the way of the user's access; the
// power line, which must read no supply (with a supply nothing moves: mhz_enable could program a
// decoder); each output alone away from its rest level, the others at rest, named by its adapter
// line, its connector pin and the level a meter shows, for Enter or on a timer (--step-ms) for an
// LED or a scope; a loopback that needs no meter (SDA out low and high read back on SDA in); the
// inputs live as they change; a summary. Every way out leaves the outputs at rest.
//
// It works on the port installed (console/platform.h) through the same registers as the drivers,
// so one check serves every back end and the simulated adapter.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/adapter_lines.h"

namespace k40 {

// Something in the way of the user's access to the adapter, and what to do about it.
struct AccessFinding {
  std::string what;
  std::string fix;
  bool problem = true;  // false: worth knowing, but the adapter works (a note)
};

struct AdapterCheck {
  const char* program = "k40eedi";
  std::string adapter;  // what is checked: "parport0", "ftdi:K40A0001", "the simulated adapter"
  // Where a line is on the connector the user wires: "DB-25 pin 2", "AC0", "header pin 11 (GPIO
  // 17)", with a word when an inverting buffer sits between.
  std::function<std::string(const adapter::Line&)> place;
  std::string high = "about 5 V";     // what a meter shows for a high output at the connector
  std::vector<AccessFinding> access;  // the back end's access checks
  unsigned step_ms = 0;               // 0: each output and the live inputs wait for Enter
};

// Runs the check; its steps go to `out`, keys (Enter) come from `in`, the summary is the last
// line on standard error. Returns 0 when everything that can be checked without a meter passed,
// 1 otherwise (the line named), 130 after Ctrl-C.
int check_adapter(const AdapterCheck& check, std::FILE* out, std::FILE* in);

// For the options: the place of a line on the parallel port's DB-25 connector.
std::string db25_place(const adapter::Line& line);

}  // namespace k40
