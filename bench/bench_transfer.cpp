// What a whole pager write (image and three arrays, with the read-back) and a read cost: the
// length of the transfer at each "Program speed" (0-5), measured on the virtual clock as the
// adapter would take it, and the processor time the simulation needs for it. "verified" is 0 where
// the simulated EEPROM's 5 ms write cycle outlasts the driver's wait ("High 1").
#include <benchmark/benchmark.h>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "AT24C02/at24c02.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/rig.h"
#include "tests/support/transfer.h"

namespace {

// A write with its read-back, as F1 runs it.
void write_and_verify() {
  rig::send_to_pager();
  rig::read_from_pager();
}

// The write starts on an empty pager, so that "verified" shows whether the write took; the read
// finds the image that the defaults build.
template <void (*transfer)(), bool preloaded>
void Transfer(benchmark::State& state) {
  rig::Rig r;
  sim::Pager pager;
  if (preloaded) pager.load(sim::factory_content());
  pager.attach(r.adapter);
  initram();
  deflt5001warray3();
  (void)conv_databufout();
  syncdelay = static_cast<std::uint8_t>(state.range(0));
  double simulated = 0;
  for (auto _ : state) {
    const std::uint64_t t0 = r.clock.now();
    transfer();
    simulated += static_cast<double>(r.clock.now() - t0) * 1e-9;
  }
  state.counters["adapter_seconds"] = simulated / static_cast<double>(state.iterations());
  state.counters["verified"] = verifybuf();  // the image read back equals the one built
}

BENCHMARK(Transfer<write_and_verify, false>)->Name("WriteAndVerify")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(Transfer<rig::read_from_pager, true>)->Name("Read")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
