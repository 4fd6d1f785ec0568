// The pagers of a series as the technician connects and removes them: the adapter's power line
// waited on until it has settled.
#include <ctime>
#include <string>

#include "PCF5001/pcf5001.h"
#include "app/series_parts.h"
#include "console/platform.h"

namespace k40::series {

namespace {

// The power line is read every 10 ms, and counts as settled once it has kept its level for half
// a second: a clip that bounces while it is put on is not yet a pager.
constexpr std::uint64_t power_poll_ns = 10'000'000;
constexpr std::uint64_t power_settled_ns = 500'000'000;

}  // namespace

// Waits until the power line has kept `high` for power_settled_ns, read every power_poll_ns.
// Ctrl-C ends the wait at once; a stop signal throws (console/stop.h). No line changes here, so a
// job-control stop is taken here at once, and one held back during the transfer before. Waiting
// for a pager, the simulated bench may have none left.
Power wait_power(Run& run, bool high) {
  const BatchOptions& o = run.options;
  const platform::KeyWait stops_let_through;
  platform::Clock& clock = run.clock;
  bool counting = false;
  std::uint64_t since = 0;
  for (;;) {
    platform::check_stop();
    if (run.interrupted_here()) return Power::interrupted;
    const bool level = power_detect() == 1;
    const std::uint64_t t = clock.now();
    if (level == high) {
      if (!counting) {
        counting = true;
        since = t;
      }
      if (t - since >= power_settled_ns) return Power::settled;
    } else {
      counting = false;
      if (high && o.pagers_used_up != nullptr && o.pagers_used_up()) return Power::used_up;
    }
    clock.wait_until(t + power_poll_ns);
  }
}

// The lines go to rest first; the caller then lets the stop go on to its exit status.
std::string stopped_reason(const platform::Stopped& stop) {
  return "stopped by signal " + std::to_string(stop.signal) +
         " during the pager; it may hold "
         "part of the configuration";
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace k40::series
