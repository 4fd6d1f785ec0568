// A stand-in for the machine's monotonic clock, preloaded (LD_PRELOAD) into a program whose
// transfers a test runs for what they do, not for how long they take: clock_gettime and
// clock_nanosleep on CLOCK_MONOTONIC read and move a clock of this process alone. A sleep moves it
// to the sleep's end at once, and each reading moves it on by clock_read_ns, about what a reading
// costs, so that a wait that spins on the clock ends too. Every wait keeps its length on this
// clock, which the program's delays, the port stand-ins' simulated chips and the FT232H
// stand-in's host side all read, so the chips judge the same timing as on the machine's clock
// while a transfer takes no real time. The other clocks (the wall clock of the logs) stay the
// machine's.
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdint>

namespace {

constexpr std::uint64_t ns_per_s = 1000000000ULL;
constexpr std::uint64_t clock_read_ns = 50;

using gettime_fn = int (*)(clockid_t, timespec*);
using nanosleep_fn = int (*)(clockid_t, int, const timespec*, timespec*);

gettime_fn next_gettime() {
  static const auto next = reinterpret_cast<gettime_fn>(dlsym(RTLD_NEXT, "clock_gettime"));
  return next;
}

std::uint64_t to_ns(const timespec& ts) {
  return static_cast<std::uint64_t>(ts.tv_sec) * ns_per_s + static_cast<std::uint64_t>(ts.tv_nsec);
}

timespec to_timespec(std::uint64_t ns) {
  return {static_cast<time_t>(ns / ns_per_s), static_cast<long>(ns % ns_per_s)};
}

// Starts at the machine's monotonic time, so that its readings look like that clock's.
std::atomic<std::uint64_t>& now_ns() {
  static std::atomic<std::uint64_t> t{[] {
    timespec ts{};
    next_gettime()(CLOCK_MONOTONIC, &ts);
    return to_ns(ts);
  }()};
  return t;
}

void advance_to(std::uint64_t t) {
  std::uint64_t was = now_ns().load();
  while (was < t && !now_ns().compare_exchange_weak(was, t)) {
  }
}

}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) noexcept {
  if (id != CLOCK_MONOTONIC) return next_gettime()(id, ts);
  *ts = to_timespec(now_ns().fetch_add(clock_read_ns));
  return 0;
}

extern "C" int clock_nanosleep(clockid_t id, int flags, const timespec* request,
                               timespec* remain) {
  if (id != CLOCK_MONOTONIC) {
    static const auto next = reinterpret_cast<nanosleep_fn>(dlsym(RTLD_NEXT, "clock_nanosleep"));
    return next(id, flags, request, remain);
  }
  advance_to((flags & TIMER_ABSTIME) != 0 ? to_ns(*request) : now_ns().load() + to_ns(*request));
  return 0;
}
