// How closely the machine's clock keeps the adapter delays: the lateness of a wait past its
// deadline, and the processor time a long wait takes (it sleeps most of it), for the delay
// lengths the drivers use.
#include <benchmark/benchmark.h>
#include <time.h>

#include "console/platform.h"

namespace {

double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void WaitUntil(benchmark::State& state) {
  platform::RealClock clock;
  const auto length = static_cast<std::uint64_t>(state.range(0));
  double late_ns = 0, worst_ns = 0;
  const double cpu0 = cpu_seconds();
  for (auto _ : state) {
    const std::uint64_t deadline = clock.now() + length;
    clock.wait_until(deadline);
    const double late = static_cast<double>(clock.now() - deadline);
    late_ns += late;
    if (late > worst_ns) worst_ns = late;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["late_ns_mean"] = late_ns / n;
  state.counters["late_ns_worst"] = worst_ns;
  state.counters["cpu_share"] =
      (cpu_seconds() - cpu0) / (n * static_cast<double>(length) * 1e-9);
}

// 13.4 us and 26.8 us (SDA and SCL), 1 ms (reset), 10 ms (programming pulse), 20.3 ms (write cycle).
BENCHMARK(WaitUntil)->Arg(13410)->Arg(26820)->Arg(999848)->Arg(9999313)->Arg(20297826)
    ->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
