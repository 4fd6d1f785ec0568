// The machine's clock as the delays wait on it: a wait never returns before its deadline unless a
// stop is asked for; a stop signal ends a sleep or a spin at once instead of being waited out,
// while SIGINT, which never cuts a transfer short, leaves the delay its full length.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <csignal>
#include <cstdint>

#include "console/platform.h"
#include "console/stop.h"
#include "tests/support/rig.h"

namespace {

constexpr std::uint64_t ms = 1000000;

// Raises `sig` once, `after_ns` from now, from a timer of the system.
class SignalLater {
 public:
  SignalLater(int sig, std::uint64_t after_ns) {
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = sig;
    EXPECT_EQ(timer_create(CLOCK_MONOTONIC, &ev, &id_), 0);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(after_ns / 1000000000ULL);
    when.it_value.tv_nsec = static_cast<long>(after_ns % 1000000000ULL);
    EXPECT_EQ(timer_settime(id_, 0, &when, nullptr), 0);
  }
  ~SignalLater() { timer_delete(id_); }
  SignalLater(const SignalLater&) = delete;
  SignalLater& operator=(const SignalLater&) = delete;

 private:
  timer_t id_{};
};

// The stop signals' handlers for the length of a test, and nothing recorded before or after.
struct StopSignals {
  StopSignals() {
    platform::reset_stop();
    platform::catch_stop_signals();
  }
  ~StopSignals() {
    platform::release_stop_signals();
    platform::reset_stop();
  }
};

// Waits that spin, that sleep once, and that sleep twice.
TEST(RealClock, AWaitEndsAtItsDeadlineAndNeverBefore) {
  platform::RealClock clock;
  for (std::uint64_t length : {std::uint64_t{0}, platform::spin_threshold_ns / 2,
                               2 * platform::spin_threshold_ns, 3 * ms}) {
    const std::uint64_t deadline = clock.now() + length;
    EXPECT_TRUE(clock.wait_until(deadline)) << length;
    EXPECT_GE(clock.now(), deadline) << length;
  }
}

// A wait of half a minute ends with the signal that comes after 20 ms; one that spins ends with a
// stop asked for before it began.
TEST(RealClock, AStopSignalEndsTheWait) {
  StopSignals handlers;
  platform::RealClock clock;
  {
    SignalLater term(SIGTERM, 20 * ms);
    const std::uint64_t deadline = clock.now() + 30000 * ms;
    EXPECT_FALSE(clock.wait_until(deadline));
    EXPECT_LT(clock.now(), deadline);
    EXPECT_TRUE(platform::stop_asked());
  }
  const std::uint64_t deadline = clock.now() + platform::spin_threshold_ns / 2;
  EXPECT_FALSE(clock.wait_until(deadline));
}

// Through the platform's delay wait: SIGTERM in the middle of a long delay throws at once, SIGINT
// lets the delay run to its end.
TEST(RealClock, ADelayIsCutShortBySigtermButNotBySigint) {
  StopSignals handlers;
  rig::Rig r;
  platform::RealClock clock;
  platform::install(&r.keys, &r.adapter, &clock);
  {
    SignalLater interrupt(SIGINT, 5 * ms);
    const std::uint64_t deadline = clock.now() + 40 * ms;
    EXPECT_NO_THROW(platform::wait_delay(deadline));
    EXPECT_GE(clock.now(), deadline);
    EXPECT_FALSE(platform::stop_asked());
  }
  SignalLater term(SIGTERM, 5 * ms);
  const std::uint64_t deadline = clock.now() + 30000 * ms;
  EXPECT_THROW(platform::wait_delay(deadline), platform::Stopped);
  EXPECT_LT(clock.now(), deadline);
}

}  // namespace
