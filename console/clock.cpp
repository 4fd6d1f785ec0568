// The machine's monotonic clock. A wait sleeps through most of a long interval and spins through
// the last stretch, so that it ends within a few microseconds of its deadline without holding a
// core for the whole of a transfer. The stop signals' handlers are installed without SA_RESTART
// (console/stop.h): a sleep that one of them interrupts ends the wait, and so does a stop asked
// for during the spin, so that the caller takes the stop at once.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "console/platform.h"
#include "console/stop.h"

namespace platform {

namespace {

// A long wait's first sleep ends this long before the deadline: a sleep of several milliseconds
// may wake later than a short one, and the second sleep, of less than this, makes up for it.
constexpr std::uint64_t first_sleep_lead_ns = 1000000;

// Sleeps until `t`; false when a signal has interrupted it (the caller checks for a stop).
bool sleep_unless_interrupted(std::uint64_t t) {
  const timespec ts{static_cast<time_t>(t / 1000000000ULL), static_cast<long>(t % 1000000000ULL)};
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != EINTR;
}

}  // namespace

RealClock::RealClock() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

std::uint64_t RealClock::now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

bool RealClock::wait_until(std::uint64_t deadline) {
  const std::uint64_t t = now();
  if (deadline > t + spin_threshold_ns) {
    if (deadline > t + first_sleep_lead_ns &&
        (stop_asked() || !sleep_unless_interrupted(deadline - first_sleep_lead_ns)))
      return false;
    if (stop_asked() || !sleep_unless_interrupted(deadline - spin_threshold_ns)) return false;
  }
  while (now() < deadline)
    if (stop_asked()) return false;
  return true;
}

}  // namespace platform
