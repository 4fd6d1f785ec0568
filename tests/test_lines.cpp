// The adapter's line operations, the paced delay at every speed, and the line levels the editor's
// start-up leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/k40eedi.h"
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "console/adapter_lines.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/rig.h"
#include "tests/support/transfer.h"

namespace {

using rig::RigTest;

struct LineOp {
  const char* name;
  void (*op)();
  const adapter::Line& line;
  bool sets;
};

const LineOp line_ops[] = {
    {"set_reset", set_reset, adapter::reset, true},
    {"clr_reset", clr_reset, adapter::reset, false},
    {"set_scl", set_scl, adapter::scl, true},
    {"clr_scl", clr_scl, adapter::scl, false},
    {"set_sda", set_sda, adapter::sda, true},
    {"clr_sda", clr_sda, adapter::sda, false},
    {"set_clock", set_clock, adapter::clock, true},
    {"clr_clock", clr_clock, adapter::clock, false},
    {"set_data_enable", set_data_enable, adapter::data_enable, true},
    {"clr_data_enable", clr_data_enable, adapter::data_enable, false},
    {"set_write_data", set_write_data, adapter::write_data, true},
    {"clr_write_data", clr_write_data, adapter::write_data, false},
    {"set_mhz_enable", set_mhz_enable, adapter::mhz_enable, true},
    {"clr_mhz_enable", clr_mhz_enable, adapter::mhz_enable, false},
    {"set_p09", set_p09, adapter::p09, true},
    {"clr_p09", clr_p09, adapter::p09, false},
    {"set_p16", set_p16, adapter::p16, true},
    {"clr_p16", clr_p16, adapter::p16, false},
};

TEST_F(RigTest, EachLineOperationChangesOnlyItsOwnBit) {
  for (const auto& l : line_ops) {
    for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
      rig.adapter.data = start;
      rig.adapter.control = start;
      l.op();
      const std::uint8_t mask = l.line.mask();
      const std::uint8_t changed = l.sets ? static_cast<std::uint8_t>(start | mask)
                                          : static_cast<std::uint8_t>(start & ~mask);
      EXPECT_EQ(rig.adapter.data, l.line.reg == adapter::data_register ? changed : start)
          << l.name;
      EXPECT_EQ(rig.adapter.control, l.line.reg == adapter::control_register ? changed : start)
          << l.name;
    }
  }
}

TEST_F(RigTest, OnlyTheTwoWireLinesWaitAfterAChange) {
  syncdelay = 5;  // timer-paced: every count is one period of the 1.193182 MHz clock
  for (const auto& l : line_ops) {
    const std::string name = l.name;
    const std::uint64_t before = rig.clock.now();
    l.op();
    const std::uint64_t waited = rig.clock.now() - before;
    std::uint64_t counts = 0;
    if (name.ends_with("_scl")) counts = 32;
    if (name.ends_with("_sda")) counts = 16;
    EXPECT_EQ(waited, platform::timer_counts_ns(counts)) << name;
  }
}

// A chip that drives the two data inputs to chosen levels.
struct DrivenInputs : sim::Chip {
  bool sda = true, out11 = true;
  void lines(std::uint64_t, std::uint8_t, std::uint8_t) override {}
  bool pin10(std::uint64_t) override { return sda; }
  bool pin11(std::uint64_t) override { return out11; }
};

TEST_F(RigTest, InputsReadTheirStatusBits) {
  DrivenInputs chip;
  rig.adapter.chips.push_back(&chip);

  rig.adapter.data = 0x00;  // SDA held low by the adapter itself
  EXPECT_EQ(rd_sda(), 1);   // reading releases SDA first
  EXPECT_EQ(rig.adapter.data & 0x04, 0x04);
  chip.sda = false;
  EXPECT_EQ(rd_sda(), 0);

  rig.adapter.data = 0xFF;
  EXPECT_EQ(read_data(), 0);  // pin 11 high reads 0
  EXPECT_EQ(rig.adapter.data & 0x10, 0);  // data_enable taken low before sampling
  chip.out11 = false;
  EXPECT_EQ(read_data(), 1);

  EXPECT_EQ(power_detect(), 1);
  rig.adapter.power = false;
  EXPECT_EQ(power_detect(), 0);
}

TEST_F(RigTest, AnEmptyAdapterReadsSdaHighAndPin11High) {
  EXPECT_EQ(rd_sda(), 1);
  EXPECT_EQ(read_data(), 0);
  EXPECT_EQ(power_detect(), 1);
}

// Software-loop speeds: count x (speed / 1193) passes of 62.5 ns each.
TEST_F(RigTest, SoftwareLoopSpeedsRunTheirNumberOfPasses) {
  const std::uint32_t factor[5] = {3, 6, 13, 26, 53};
  const std::uint16_t counts[] = {0, 1, 16, 32, 49, 78, 1193, 11931, 24219, 65535};
  for (std::uint8_t speed = 0; speed < 5; ++speed) {
    syncdelay = speed;
    for (std::uint16_t n : counts) {
      auto& stats = platform::delay_stats();
      const std::uint64_t passes_before = stats.loop_passes;
      const std::uint64_t t0 = rig.clock.now();
      delayusingrtc(static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF));
      const std::uint64_t passes = stats.loop_passes - passes_before;
      EXPECT_EQ(passes, std::uint64_t{n} * factor[speed]) << "speed " << int(speed) << " count " << n;
      EXPECT_EQ(rig.clock.now() - t0, (passes * 62500 + 999) / 1000) << "speed " << int(speed);
    }
  }
  EXPECT_EQ(platform::delay_stats().timer_irqs, 0u);
}

TEST_F(RigTest, InterruptSpeedWaitsForOneTimerPeriodAndRestoresTheVector) {
  static int ticks = 0;
  isr_t previous = [] { ++ticks; };
  irq_setvect(8, previous);
  syncdelay = 5;
  // The counts the drivers use, with their lengths at 1.193182 MHz in nanoseconds, rounded up.
  const struct { std::uint8_t h, l; std::uint64_t ns; } cases[] = {
      {0x00, 0x20, 26820}, {0x00, 0x10, 13410},   {0x04, 0xA9, 999848}, {0x5E, 0x9B, 20297826},
      {0x00, 0x31, 41067}, {0x00, 0x4E, 65372},   {0x2E, 0x9B, 9999313}};
  for (const auto& c : cases) {
    const std::uint64_t t0 = rig.clock.now();
    delayusingrtc(c.h, c.l);
    EXPECT_EQ(rig.clock.now() - t0, c.ns) << "count " << (c.h * 256 + c.l);
    EXPECT_EQ(irq_getvect(8), previous);
    EXPECT_EQ(irqdelay, 1);
  }
  EXPECT_EQ(ticks, 0);  // the delay's own handler took the interrupts, not the saved one
  EXPECT_EQ(platform::delay_stats().timer_irqs, 7u);
  EXPECT_EQ(platform::delay_stats().loop_passes, 0u);
}

TEST_F(RigTest, AChangeOfSpeedTakesEffectAtTheNextDelay) {
  syncdelay = 0;
  delayusingrtc(0, 100);
  syncdelay = 4;
  delayusingrtc(0, 100);
  EXPECT_EQ(platform::delay_stats().loop_passes, 300u + 5300u);
}

TEST_F(RigTest, StartUpRestsTheLinesAtSpeedZeroBeforeTheDefaultsLoad) {
  rig.adapter.data = 0x00;
  rig.adapter.control = 0xFF;
  EXPECT_THROW(k40eedi(), platform::KeysExhausted);
  EXPECT_EQ(rig.adapter.data, adapter::rest_of(adapter::data_register));
  EXPECT_EQ(rig.adapter.control & adapter::p16.mask(), 0);
  // reset_5001 (49 + 100 x 11931 counts) and release_pin (two SCL and two SDA changes), all at
  // "High 1", three passes per count.
  EXPECT_EQ(platform::delay_stats().loop_passes, 3u * (49u + 100u * 11931u + 2u * 32u + 2u * 16u));
  EXPECT_EQ(syncdelay, 2);
}

// ---- The pace of the delays ----

// A delay counts from the line change it follows: the time the program spends between the change
// and the delay (here 10 us) is part of the delay's length instead of coming on top of it.
TEST_F(RigTest, ADelayCountsFromTheLineChangeItFollows) {
  syncdelay = 5;
  clr_reset();
  const std::uint64_t changed = rig.clock.now();
  rig.clock.t += 10000;
  delayusingrtc(0x00, 0x20);
  EXPECT_EQ(rig.clock.now(), changed + platform::timer_counts_ns(32));
  // Longer than the delay: the delay has nothing left to wait.
  clr_reset();
  rig.clock.t += 50000;
  const std::uint64_t late = rig.clock.now();
  delayusingrtc(0x00, 0x20);
  EXPECT_EQ(rig.clock.now(), late);
}

// Back to back, without a line change between, each delay counts from the end of the one before,
// so that together they last the sum of their lengths, at a software-loop speed and under the
// interval timer alike.
TEST_F(RigTest, BackToBackDelaysKeepTheirFullLengths) {
  for (std::uint8_t speed : {std::uint8_t{2}, std::uint8_t{5}}) {
    syncdelay = speed;
    set_p09();
    const std::uint64_t changed = rig.clock.now();
    for (int i = 0; i < 3; ++i) {
      delayusingrtc(0x2E, 0x9B);
      rig.clock.t += 1000;  // the program's own time between the delays
    }
    clr_p09();
    const std::uint64_t step = speed == 5
                                   ? platform::timer_counts_ns(11931)
                                   : (std::uint64_t{11931} * 13 * platform::loop_pass_ps + 999) / 1000;
    EXPECT_EQ(rig.clock.now(), changed + 3 * step + 1000) << int{speed};
  }
}

// A clock on which reading the time costs 250 ns and every wait ends 400 ns late, as on a busy
// machine.
struct CostlyClock : platform::Clock {
  std::uint64_t t = 0;
  std::uint64_t now() override { return t += 250; }
  bool wait_until(std::uint64_t deadline) override {
    t = std::max(t, deadline) + 400;
    return true;
  }
};

// Every line change as the chips see it, with the delays' lengths asked for until then.
struct Changes : sim::Watcher {
  struct Change { std::uint64_t t, delays_ns; };
  std::vector<Change> seen;
  void sample(std::uint64_t t, std::uint8_t, std::uint8_t, std::uint8_t) override {
    seen.push_back({t, platform::delay_stats().delay_ns});
  }
};

// However costly the clock, no line change comes sooner after the one before than the delays
// between them add up to: every driver sequence at every speed.
TEST(DelayPace, NoLineChangeComesBeforeTheDelaysSinceTheLastHavePassed) {
  const struct { const char* name; void (*run)(); } sequences[] = {
      {"start-up", [] { reset_5001(); release_pin(); }},
      {"write and read-back", rig::send_and_read_back},
      {"read", rig::read_from_pager},
  };
  for (std::uint8_t speed = 0; speed <= 5; ++speed) {
    for (const auto& q : sequences) {
      SCOPED_TRACE(std::string(q.name) + " at speed " + std::to_string(speed));
      rig::Rig r;
      CostlyClock clock;
      platform::install(&r.keys, &r.adapter, &clock);
      sim::Pager pager;
      pager.load(sim::factory_content());
      pager.attach(r.adapter);
      initram();
      deflt5001warray3();
      ASSERT_EQ(conv_databufout(), encode::ok);
      syncdelay = speed;
      Changes changes;
      r.adapter.watcher = &changes;
      q.run();
      ASSERT_GT(changes.seen.size(), 10u);
      std::size_t short_ones = 0;
      for (std::size_t i = 1; i < changes.seen.size(); ++i) {
        const auto& a = changes.seen[i - 1];
        const auto& b = changes.seen[i];
        if (b.t - a.t < b.delays_ns - a.delays_ns) ++short_ones;
      }
      EXPECT_EQ(short_ones, 0u);
    }
  }
}

}  // namespace
