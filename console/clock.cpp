// The machine's monotonic clock. A wait sleeps through most of a long interval and spins through
// the last stretch, so that it ends within a few microseconds of its deadline without holding a
// core for the whole of a transfer.
#include <time.h>

#include "console/platform.h"

namespace platform {

namespace {
constexpr std::uint64_t spin_margin = 150000;  // ns left to spin after a sleep
}

std::uint64_t RealClock::now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

void RealClock::wait_until(std::uint64_t deadline) {
  std::uint64_t t = now();
  if (deadline > t + 2 * spin_margin) {
    const std::uint64_t wake = deadline - spin_margin;
    timespec ts{static_cast<time_t>(wake / 1000000000ULL), static_cast<long>(wake % 1000000000ULL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
  }
  while (now() < deadline) {
  }
}

}  // namespace platform
