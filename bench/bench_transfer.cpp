// What a whole pager write (image and three arrays, with the read-back) and a read cost: the
// length of the transfer at each "Program speed" (0-5), measured on the virtual clock as the
// adapter would take it, and the processor time the simulation needs for it. "verified" is 0 where
// the simulated EEPROM's 5 ms write cycle outlasts the driver's wait ("High 1").
#include <benchmark/benchmark.h>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/rig.h"

namespace {

void write_and_verify() {
  reset_5001();
  ini_pin();
  wr_page(0);
  wr_array(1);
  wr_array(2);
  wr_array(3);
  rd_page(0);
  rd_array(1);
  rd_array(2);
  rd_array(3);
  release_pin();
}

void read_all() {
  reset_5001();
  ini_pin();
  rd_page(0);
  rd_array(1);
  rd_array(2);
  rd_array(3);
  release_pin();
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
BENCHMARK(Transfer<read_all, true>)->Name("Read")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
