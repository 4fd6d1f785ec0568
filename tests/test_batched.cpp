// Batched routines on any back end (console/batch.h): the simulated adapter runs each one twice,
// first on a virtual clock of its own that the chips and the trace never see, and a routine in
// which an input steers a line, a wait or a read fails there as it would on an FT232H. The
// decoder's driver marks its programming pulses, so that no back end cuts a batch inside one.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "console/adapter_lines.h"
#include "console/batch.h"
#include "console/console.h"
#include "tests/support/rig.h"

namespace {

// Counts what the simulated pager and the trace see.
struct Seen : sim::Chip, sim::Watcher {
  int changes = 0, samples = 0;
  void lines(std::uint64_t, std::uint8_t, std::uint8_t) override { ++changes; }
  void sample(std::uint64_t, std::uint8_t, std::uint8_t, std::uint8_t) override { ++samples; }
};

std::uint8_t supply = 0;

// A routine of the drivers' kind: the supply sampled, then one clock pulse with its waits.
void sound() {
  supply = power_detect();
  set_clock();
  delayusingrtc(0x00, 0x4E);
  clr_clock();
  delayusingrtc(0x00, 0x4E);
}

class Batched : public rig::RigTest {
 protected:
  void SetUp() override {
    rig.adapter.chips.push_back(&seen);
    rig.adapter.watcher = &seen;
  }
  Seen seen;
};

TEST_F(Batched, TheChipsAndTheTraceSeeOneRunWithTheInputsItRead) {
  const std::uint64_t start = rig.clock.t;
  const platform::DelayStats before = platform::delay_stats();
  batched(sound);
  EXPECT_EQ(supply, 1) << "the second run reads the pager";
  EXPECT_EQ(seen.changes, 2);
  EXPECT_EQ(seen.samples, 2);
  EXPECT_EQ(platform::delay_stats().loop_calls - before.loop_calls, 2u)
      << "the delays counted once";
  EXPECT_EQ(rig.clock.t - start, platform::delay_stats().delay_ns - before.delay_ns)
      << "the recording run takes no time on the program's clock";
}

// Routines that an input steers: each does otherwise once the reads have their answers, after
// `changes` line changes that both runs make.
struct Steered {
  const char* name;
  void (*routine)();
  int changes;
};

const Steered steered[] = {
    {"a line driven only with the supply present", [] {
       if (power_detect() == 1) set_clock();
     }, 0},
    {"a line driven only without the supply", [] {
       if (power_detect() == 0) set_clock();
     }, 0},
    {"a wait only while SDA is high", [] {
       if (rd_sda() == 1) delayusingrtc(0x00, 0x20);
     }, 1},
    {"a wait whose length an input sets", [] {
       delayusingrtc(0x00, power_detect() == 1 ? 0x20 : 0x10);
     }, 0},
    {"a read only after an input was high", [] {
       if (power_detect() == 1) power_detect();
     }, 0},
    {"a level that an input sets", [] {
       const std::uint8_t d = port_in(adapter::data_register);
       port_out(adapter::data_register,
                static_cast<std::uint8_t>(d ^ port_in(adapter::status_register)));
     }, 0},
};

TEST_F(Batched, ARoutineThatAnInputSteersFails) {
  for (const Steered& s : steered) {
    SCOPED_TRACE(s.name);
    const int changes = seen.changes;
    try {
      batched(s.routine);
      ADD_FAILURE() << "the batch ran";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("an input steered it"), std::string::npos) << e.what();
    }
    EXPECT_EQ(seen.changes - changes, s.changes) << "the second run drives nothing once it parts";
    EXPECT_EQ(platform::batch_run(), platform::BatchRun::none);
    // The adapter is usable again: a sound routine runs, once.
    const int before = seen.changes;
    batched(sound);
    EXPECT_EQ(supply, 1);
    EXPECT_EQ(seen.changes - before, 2);
  }
}

// A back end that records, in a batch's recording run, whether a cut was allowed at each line
// change and at each place the drivers allowed one again, with the level of mhz_enable there.
class CutWatch : public platform::LatchedPort, public platform::BatchSide {
 public:
  struct Place {
    bool pulse_on, cut_allowed;
  };
  std::vector<Place> changes, cut_points;

  void batch(void (*routine)(void*), void* context) override {
    platform::run_batch(*this, *this, routine, context, nullptr);
  }
  void cut_point() override { cut_points.push_back({pulse_on(), true}); }

 protected:
  std::uint8_t read_status() override { return 0; }
  std::uint64_t follow(std::uint16_t, std::uint8_t) override {
    if (platform::batch_run() == platform::BatchRun::recording)
      changes.push_back({pulse_on(), platform::batch_cut_allowed()});
    return platform::clock().now();
  }

 private:
  bool pulse_on() const { return adapter::level_in(adapter::mhz_enable, data); }
};

TEST_F(Batched, NoCutWhileAProgrammingPulseIsOn) {
  CutWatch port;
  port.latch_rest();
  platform::install(&rig.keys, &port, &rig.clock);
  batched(wr_array, 1u);
  ASSERT_FALSE(port.changes.empty());
  int pulse_changes = 0;
  for (const CutWatch::Place& p : port.changes) {
    if (p.pulse_on) ++pulse_changes;
    EXPECT_FALSE(p.pulse_on && p.cut_allowed) << "a cut allowed with mhz_enable high";
  }
  EXPECT_EQ(pulse_changes, 2) << "the two pulses";
  ASSERT_EQ(port.cut_points.size(), 2u) << "a cut allowed again after each pulse";
  for (const CutWatch::Place& p : port.cut_points) EXPECT_FALSE(p.pulse_on);
  EXPECT_TRUE(port.changes.back().cut_allowed);
}

}  // namespace
