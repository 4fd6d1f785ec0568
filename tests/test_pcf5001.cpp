// The PCF5001 serial protocol on the wire, its delays, and transfers through the simulated chip
// with its faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "sim/pcf5001_model.h"
#include "tests/support/rig.h"

namespace {

using sim::line_clock, sim::line_data_enable, sim::line_write_data, sim::line_mhz_enable,
    sim::line_p09, sim::line_p16;

// Every write to the data or control register, with its time.
struct Recorder : sim::Watcher {
  // Times are in the nanoseconds of the rig's clock, so the difference of two events compares
  // directly with a gap worked out by Wire.
  struct Event {
    std::uint64_t t;
    std::uint8_t data, control, status;
  };
  std::vector<Event> events;
  void sample(std::uint64_t t, std::uint8_t data, std::uint8_t control,
              std::uint8_t status) override {
    events.push_back({t, data, control, status});
  }
};

// Any n other than 1 or 2 selects array 3, so these two are only for numbers already known to be 1
// to 3.
std::uint8_t* rarray(unsigned n) { return n == 1 ? rarray1 : n == 2 ? rarray2 : rarray3; }
std::uint8_t* warray(unsigned n) { return n == 1 ? warray1 : n == 2 ? warray2 : warray3; }

// A pattern of 0 and 1 that differs between arrays and is not symmetric.
void fill_pattern(std::uint8_t* a, unsigned seed) {
  // Seed 1 gives 0, 1, 0, 0, 1 repeating: entry 1 is (7 + 3) % 5 = 0, which is below 2. Seeds that
  // are 5 apart give the same pattern, so seeds compared with each other must be closer than that.
  for (unsigned i = 0; i < 38; ++i) a[i] = static_cast<std::uint8_t>(((i * 7 + seed * 3) % 5) < 2);
}

class PcfTest : public rig::RigTest {
 protected:
  sim::Pcf5001 chip;
  Recorder rec;
  std::uint8_t data_before = 0;  // the data register when recording began
  std::uint64_t t_before = 0;

  void SetUp() override {
    // The adapter is given the addresses of chip and rec, which is why both are members of the
    // fixture and not locals of SetUp.
    rig.adapter.chips.push_back(&chip);
    rig.adapter.watcher = &rec;
    // At this speed the waits are expected to last exactly their timer counts, which the
    // comparison of gaps relies on. Tests of the software loop set another speed themselves.
    syncdelay = 5;
    reset_5001();
    // Comes after the reset, so that the reset's own port writes are not taken for part of a
    // transfer.
    record();
  }
  // Call it right before the steps to be examined: edges are found relative to data_before and the
  // first gap is measured from t_before, so a stale start would give a false edge or a wrong gap.
  void record() {
    rec.events.clear();
    data_before = rig.adapter.data;
    t_before = rig.clock.now();
  }

  // The data register as each rising clock edge left it.
  std::vector<std::uint8_t> at_rising_edges() const {
    std::vector<std::uint8_t> r;
    // Starting from the level before the recording lets the first event count as an edge. A write
    // that leaves clock high, or touches only control, adds nothing.
    std::uint8_t prev = data_before;
    for (const auto& e : rec.events) {
      if ((prev & line_clock) == 0 && (e.data & line_clock) != 0) r.push_back(e.data);
      prev = e.data;
    }
    return r;
  }

  void expect_rest_levels(const char* what) {
    const std::uint8_t d = rig.adapter.data;
    EXPECT_EQ(d & line_clock, 0) << what;
    EXPECT_NE(d & line_data_enable, 0) << what;
    EXPECT_NE(d & line_write_data, 0) << what;
    EXPECT_EQ(d & line_mhz_enable, 0) << what;
    EXPECT_NE(d & line_p09, 0) << what;
    EXPECT_EQ(rig.adapter.control & line_p16, 0) << what;
  }
};

// The header is the three bits after the start pulse: 1 for a read or 0 for a write, then the
// array number with its high bit first. Reading array 2 is thus 1, 1, 0.
struct Op {
  const char* name;
  bool read;
  unsigned arrayno;
  const char* header;
};
const Op ops[] = {
    {"rd_array(1)", true, 1, "101"},  {"rd_array(2)", true, 2, "110"},
    {"rd_array(3)", true, 3, "111"},  {"wr_array(1)", false, 1, "001"},
    {"wr_array(2)", false, 2, "010"}, {"wr_array(3)", false, 3, "011"},
};

void run(const Op& op) {
  if (op.read)
    rd_array(op.arrayno);
  else
    wr_array(op.arrayno);
}

TEST_F(PcfTest, FortySixClockPulsesWithTheHeaderBitsAndRestLevelsAfterwards) {
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    std::uint8_t* w = warray(op.arrayno);
    for (int i = 0; i < 38; ++i) w[i] = static_cast<std::uint8_t>(i % 4);  // 0, 1, 2, 3, ...
    record();
    run(op);
    const auto edges = at_rising_edges();
    // One start pulse, three header bits, one turn-around (read) or 0 bit (write), 38 data bits
    // and three closing bits make 46. By index that is 0, 1 to 3, 4, 5 to 42, and 43 to 45.
    ASSERT_EQ(edges.size(), 46u);
    auto wd = [&](std::size_t k) { return (edges[k] & line_write_data) != 0 ? '1' : '0'; };
    // In a read data_enable falls after the rising edge of pulse 4, so that edge still sees it
    // high and pulse 5 is the first to see it low.
    auto de = [&](std::size_t k) { return (edges[k] & line_data_enable) != 0; };

    EXPECT_EQ(std::string() + wd(1) + wd(2) + wd(3), op.header);
    // The closing bits, and the bit after the header of a write.
    if (op.read) {
      EXPECT_EQ(std::string() + wd(43) + wd(44) + wd(45), "111");
    } else {
      EXPECT_EQ(std::string() + wd(4) + wd(43) + wd(44) + wd(45), "0011");
    }
    if (!op.read) {
      // The data bits: only an entry of 1 goes out as 1 (entries 2 and 3 go out as 0).
      for (int i = 0; i < 38; ++i) EXPECT_EQ(wd(5 + i), i % 4 == 1 ? '1' : '0') << "entry " << i;
    }
    // data_enable is low during the 38 pulses of a read and high otherwise.
    for (std::size_t k = 0; k < 46; ++k)
      EXPECT_EQ(de(k), !(op.read && k >= 5 && k < 43)) << "pulse " << k;

    // write_data changes while clock is high only once: it falls at the start, before the header.
    // mhz_enable rises only while clock is low and write_data is low, twice for a write.
    std::uint8_t prev = data_before;
    // edge counts the rising edges seen so far, so a value of 1 places an event within or just
    // after the start pulse.
    int edge = 0, wd_changes_high = 0, pulses = 0;
    std::vector<int> pulse_after_edge;
    for (const auto& e : rec.events) {
      if ((prev & line_clock) == 0 && (e.data & line_clock) != 0) ++edge;
      // Clock must be high both before and after the event; a write_data change together with a
      // clock edge would not be counted here.
      if ((prev & e.data & line_clock) != 0 && ((prev ^ e.data) & line_write_data) != 0) {
        ++wd_changes_high;
        EXPECT_EQ(edge, 1);
        EXPECT_EQ(e.data & line_write_data, 0);
      }
      if ((prev & line_mhz_enable) == 0 && (e.data & line_mhz_enable) != 0) {
        ++pulses;
        pulse_after_edge.push_back(edge);
        EXPECT_EQ(e.data & (line_clock | line_write_data), 0);
      }
      prev = e.data;
    }
    EXPECT_EQ(wd_changes_high, 1);
    EXPECT_EQ(pulses, op.read ? 0 : 2);
    if (!op.read) {
      // The first pulse follows the start and three header bits, 4 edges; the second follows the 0
      // bit and 38 data bits as well, 4 + 1 + 38 = 43.
      EXPECT_EQ(pulse_after_edge, (std::vector<int>{4, 43}));
    }
    expect_rest_levels(op.name);
  }
}

// The expected writes to the port, each with the time since the one before, built from the
// protocol's steps.
struct Wire {
  struct Event {
    std::uint64_t gap_ns;
    std::uint8_t data, control;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  std::uint8_t data, control;
  // Waiting time gathered since the last line change. The next set() takes it as its gap; what is
  // left at the end is the wait after the last change.
  std::uint64_t pending = 0;

  Wire(std::uint8_t d, std::uint8_t c) : data(d), control(c) {}
  // Adds an event even when the level stays the same, as in the second of two equal bits, because
  // the recorder also takes writes that change nothing. control is never altered, so each expected
  // event carries its starting value.
  void set(std::uint8_t mask, bool level) {
    data = static_cast<std::uint8_t>(level ? data | mask : data & ~mask);
    events.push_back({pending, data, control});
    pending = 0;
  }
  void wait(std::uint64_t counts) { pending += platform::timer_counts_ns(counts); }
  // The data level stands 49 counts before clock rises, then clock is high for 78 and low for 78,
  // 205 counts in all.
  void bit(bool b) {
    set(line_write_data, b);
    wait(49);
    set(line_clock, true);
    wait(78);
    set(line_clock, false);
    wait(78);
  }
  // The wait comes first and is the low time of clock after the previous fall. There is none at
  // the end, so data_enable rises with no gap after the last data bit. The line is written low
  // again for every bit.
  void read_bit() {
    wait(78);
    set(line_data_enable, false);
    set(line_clock, true);
    wait(78);
    set(line_clock, false);
  }
  // write_data falls while clock is high, which marks the start; in the bits that follow it
  // changes only while clock is low.
  void start() {
    set(line_clock, true);
    set(line_write_data, false);
    wait(49);
    set(line_clock, false);
  }
  // write_data goes low before mhz_enable rises. 11931 counts are just under 10 ms.
  void pulse() {
    set(line_write_data, false);
    set(line_mhz_enable, true);
    wait(11931);
    set(line_mhz_enable, false);
  }
};

// Lets a failed comparison show readable events. The bytes are cast to int because they would
// otherwise print as characters, and std::dec restores the stream's number base.
std::ostream& operator<<(std::ostream& os, const Wire::Event& e) {
  return os << "{+" << e.gap_ns << " ns, data 0x" << std::hex << int(e.data) << ", control 0x"
            << int(e.control) << std::dec << "}";
}

TEST_F(PcfTest, EveryLineChangeAndEveryDelayOfTheTransfers) {
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    std::uint8_t* w = warray(op.arrayno);
    fill_pattern(w, op.arrayno);
    // Has to start from the registers as they are before the transfer, since each expected event
    // holds the whole data byte and not just the changed line.
    Wire x(rig.adapter.data, rig.adapter.control);
    x.start();
    x.bit(op.read);
    x.bit((op.arrayno & 2) != 0);
    x.bit((op.arrayno & 1) != 0);
    if (op.read) {
      x.set(line_clock, true);
      x.wait(49);
      x.set(line_data_enable, false);
      x.set(line_clock, false);
      for (int i = 0; i < 38; ++i) x.read_bit();
      x.set(line_data_enable, true);
      for (int i = 0; i < 3; ++i) x.bit(true);
    } else {
      x.pulse();
      x.bit(false);
      for (int i = 0; i < 38; ++i) x.bit(w[i] == 1);
      x.pulse();
      x.bit(false);
      x.bit(true);
      x.bit(true);
    }

    record();
    run(op);
    std::vector<Wire::Event> got;
    std::uint64_t t = t_before;
    for (const auto& e : rec.events) {
      got.push_back({e.t - t, e.data, e.control});
      t = e.t;
    }
    ASSERT_EQ(got.size(), x.events.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], x.events[i]) << "write " << i;
    // The last closing bit ends with a wait and no line change, so no event can show it; the clock
    // has to.
    EXPECT_EQ(rig.clock.now() - t, x.pending) << "the wait after the last line change";
  }
}

TEST_F(PcfTest, SoftwareLoopSpeedRunsTheDelayCountsOfEachTransfer) {
  // A read: start 49, three header bits of 49 + 78 + 78, turn-around 49, 38 bits of 78 + 78,
  // three closing bits. A write: start, header, pulse 11931, the 0 bit, 38 bits, pulse, three bits.
  const struct {
    bool read;
    // delays is the number of delay calls and counts the sum of their lengths. The read comes to
    // 96 calls and 7256 counts, the write to 138 calls and 33136 counts; at 13 passes a count that
    // is 94328 and 430768 passes.
    std::uint64_t delays, counts;
  } cases[] = {
      {true, 1 + 9 + 1 + 38 * 2 + 9, 49 + 3 * 205 + 49 + 38 * 156 + 3 * 205},
      {false, 1 + 9 + 1 + 3 + 38 * 3 + 1 + 9, 49 + 3 * 205 + 11931 + 205 + 38 * 205 + 11931 + 3 * 205},
  };
  syncdelay = 2;  // 13 passes per count
  for (const auto& c : cases) {
    auto& stats = platform::delay_stats();
    // The totals run on across transfers, so they are cleared to leave out the reset in SetUp and
    // the case before.
    stats = platform::DelayStats{};
    if (c.read)
      rd_array(2);
    else
      wr_array(2);
    EXPECT_EQ(stats.loop_calls, c.delays) << (c.read ? "read" : "write");
    EXPECT_EQ(stats.loop_passes, 13 * c.counts) << (c.read ? "read" : "write");
    EXPECT_EQ(stats.timer_irqs, 0u);
  }
}

TEST_F(PcfTest, WhatIsWrittenIsReadBackAtEverySpeed) {
  for (std::uint8_t speed : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{4}, std::uint8_t{5}}) {
    SCOPED_TRACE(int(speed));
    syncdelay = speed;
    // Cleared so that data stored at the previous speed cannot make a failed write look good.
    std::memset(chip.array, 0, sizeof chip.array);
    reset_5001();
    for (unsigned n = 1; n <= 3; ++n) {
      fill_pattern(warray(n), n + speed);
      wr_array(n);
    }
    for (unsigned n = 1; n <= 3; ++n) {
      // 0xEE is neither 0 nor 1, so an entry that the read leaves out shows in the comparison.
      std::memset(rarray(n), 0xEE, 38);
      rd_array(n);
      EXPECT_EQ(cmp38(rarray(n), warray(n)), 1) << "array " << n;
      EXPECT_EQ(std::memcmp(chip.array[n - 1], warray(n), 38), 0) << "array " << n;
    }
    expect_rest_levels("after the transfers");
  }
}

TEST_F(PcfTest, EachTransferTouchesOnlyItsOwnArray) {
  for (unsigned n = 1; n <= 3; ++n) fill_pattern(chip.array[n - 1], n);
  warray2[0] = 2;  // goes out as 0
  for (int i = 1; i < 38; ++i) warray2[i] = 1;
  wr_array(2);
  std::uint8_t expect2[38];
  std::memset(expect2, 1, 38);
  expect2[0] = 0;
  EXPECT_EQ(std::memcmp(chip.array[1], expect2, 38), 0);

  // Fill values that no read produces, to reveal a write into the wrong receive array.
  std::memset(rarray1, 0x55, 38);
  std::memset(rarray3, 0x66, 38);
  rd_array(2);
  EXPECT_EQ(std::memcmp(rarray2, expect2, 38), 0);
  for (int i = 0; i < 38; ++i) {
    EXPECT_EQ(rarray1[i], 0x55);
    EXPECT_EQ(rarray3[i], 0x66);
  }
  rd_array(1);
  rd_array(3);
  EXPECT_EQ(std::memcmp(rarray1, chip.array[0], 38), 0);
  EXPECT_EQ(std::memcmp(rarray3, chip.array[2], 38), 0);
  std::uint8_t p[38];
  // The patterns are generated afresh, because comparing rarray1 with the chip alone would not
  // notice that both had changed.
  fill_pattern(p, 1);
  EXPECT_EQ(std::memcmp(chip.array[0], p, 38), 0);
  fill_pattern(p, 3);
  EXPECT_EQ(std::memcmp(chip.array[2], p, 38), 0);
}

TEST_F(PcfTest, FaultsShowAsTheCallerSeesThem) {
  const struct {
    const char* name;
    bool present, powered;
    // The driver's pulse of 11931 counts lasts about 9.9993 ms, so a minimum of 10 ms is just out
    // of its reach while reading still works.
    std::uint64_t min_pulse_ns;
    std::uint8_t power_detect;
    bool reads_old;  // the read gives the chip's old content, else 38 zeros
  } cases[] = {
      {"no decoder", false, true, 1000000, 1, false},
      {"no power", true, false, 1000000, 0, false},
      {"programming pulse too short", true, true, 10000000, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t old[38];
    fill_pattern(old, 7);
    std::memcpy(chip.array[0], old, 38);
    chip.present = c.present;
    chip.powered = c.powered;
    rig.adapter.power = c.powered;
    chip.min_pulse_ns = c.min_pulse_ns;
    // Reports the supply and not the decoder: without a chip but with power it still gives 1.
    EXPECT_EQ(power_detect(), c.power_detect);

    reset_5001();
    // The complement differs from the old content in every entry, so even a partly stored write is
    // noticed.
    for (int i = 0; i < 38; ++i) warray1[i] = static_cast<std::uint8_t>(1 - old[i]);
    wr_array(1);
    EXPECT_EQ(std::memcmp(chip.array[0], old, 38), 0) << "the write did not take";
    // Filled with ones so that the zeros expected without a chip or power must come from the read
    // itself.
    std::memset(rarray1, 1, 38);
    rd_array(1);
    std::uint8_t zeros[38] = {};
    EXPECT_EQ(cmp38(rarray1, c.reads_old ? old : zeros), 1);
    EXPECT_EQ(cmp38(rarray1, warray1), 0);
    EXPECT_EQ(rig.adapter.status() & sim::status_pin11_inv, 0) << "pin 11 released afterwards";
  }
}

// A write by hand with chosen programming pulses (0: no pulse), the rest as the driver sends it.
void write_with_pulses(unsigned n, std::uint16_t first, std::uint16_t second) {
  // The delay takes its count as a high and a low byte: 11931 is 0x2E9B, passed as 0x2E and 0x9B.
  // A count of 0 still lowers write_data and leaves out only the pulse.
  auto pulse = [](std::uint16_t counts) {
    clr_write_data();
    if (counts == 0) return;
    set_mhz_enable();
    delayusingrtc(static_cast<std::uint8_t>(counts >> 8), static_cast<std::uint8_t>(counts & 0xFF));
    clr_mhz_enable();
  };
  start_5001();
  write_1bit(0);
  // The array number goes out high bit first, so 3 is sent as 1, 1. Only 1 to 3 fit into the two
  // bits.
  write_1bit(static_cast<std::uint8_t>(n >> 1));
  write_1bit(static_cast<std::uint8_t>(n & 1));
  pulse(first);
  write_1bit(0);
  for (int i = 0; i < 38; ++i) write_1bit(warray(n)[i]);
  pulse(second);
  write_1bit(0);
  write_1bit(1);
  write_1bit(1);
}

TEST_F(PcfTest, AWriteTakesOnlyWhenBothProgrammingPulsesAreLongEnough) {
  // The chip's shortest programming pulse is 1 ms: 1193 counts are 999848 ns, 1194 are 1000686 ns.
  const struct {
    std::uint16_t first, second;
    bool stored;
  } cases[] = {
      {11931, 11931, true}, {1194, 1194, true}, {1193, 11931, false},
      {11931, 1193, false}, {0, 11931, false},  {11931, 0, false},
  };
  // The table's limit between 1193 and 1194 counts holds only for this minimum, so a changed
  // default in the model stops the test here.
  ASSERT_EQ(chip.min_pulse_ns, 1000000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pulses " << c.first << ", " << c.second);
    std::uint8_t old[38];
    fill_pattern(old, 4);
    std::memcpy(chip.array[2], old, 38);
    for (int i = 0; i < 38; ++i) warray3[i] = static_cast<std::uint8_t>(1 - old[i]);
    reset_5001();
    write_with_pulses(3, c.first, c.second);
    EXPECT_EQ(std::memcmp(chip.array[2], c.stored ? warray3 : old, 38), 0);
  }
}

TEST_F(PcfTest, TheSlowestSoftwareLoopSpeedAndTheFastestBothProgram) {
  // The array programmer runs at speed 0, where a pulse of 11931 counts lasts 2.24 ms.
  for (std::uint8_t speed : {std::uint8_t{0}, std::uint8_t{4}}) {
    syncdelay = speed;
    // Chip all 0 and data all 1, so each entry has to be programmed for the comparison to hold.
    std::memset(chip.array[0], 0, 38);
    std::memset(warray1, 1, 38);
    wr_array(1);
    EXPECT_EQ(cmp38(chip.array[0], warray1), 1) << "speed " << int(speed);
  }
}

TEST_F(PcfTest, AResetAbandonsATransferAndTheNextOneWorks) {
  std::uint8_t old[38];
  fill_pattern(old, 5);
  std::memcpy(chip.array[0], old, 38);
  std::memset(warray1, 1, 38);

  // A write cut short after its data bits, before the second pulse.
  start_5001();
  write_1bit(0);
  write_1bit(0);
  write_1bit(1);
  clr_write_data();
  set_mhz_enable();
  // 0x2E and 0x9B are 11931 counts, a full first pulse, so the write is valid up to the point
  // where it is cut short.
  delayusingrtc(0x2E, 0x9B);
  clr_mhz_enable();
  write_1bit(0);
  for (int i = 0; i < 38; ++i) write_1bit(1);
  reset_5001();
  // Had the reset kept the transfer alive, this would count as its second pulse and store 38 ones
  // over the old pattern.
  set_mhz_enable();  // a stray pulse after the reset programs nothing
  delayusingrtc(0x2E, 0x9B);
  clr_mhz_enable();
  EXPECT_EQ(std::memcmp(chip.array[0], old, 38), 0);

  // A read cut short while the chip drives a 1 bit: the reset releases pin 11.
  std::memset(chip.array[1], 1, 38);
  start_5001();
  write_1bit(1);
  write_1bit(1);
  write_1bit(0);
  // The turn-around by hand: with data_enable low the chip now puts out entry 0, which is 1.
  set_clock();
  clr_data_enable();
  clr_clock();
  EXPECT_EQ(read_data(), 1);
  reset_5001();
  EXPECT_EQ(read_data(), 0);
  set_data_enable();

  wr_array(1);
  rd_array(1);
  EXPECT_EQ(cmp38(rarray1, warray1), 1);
  // Array 2 still holds its ones, and reading them shows that the abandoned read left no position
  // behind in the chip.
  rd_array(2);
  EXPECT_EQ(cmp38(rarray2, chip.array[1]), 1);
}

// The stop path's rest: from any levels, at once, mhz_enable first; the bus lines keep theirs.
TEST_F(PcfTest, RestPutsTheDecodersLinesAtRestAtOnceEndingAPulseFirst) {
  // All lines low, all high, and a mixture, so that both directions of change occur and the bus
  // lines are seen to keep either level.
  for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
    rig.adapter.data = start;
    rig.adapter.control = start;
    record();
    rest_5001();
    expect_rest_levels("rest_5001");
    EXPECT_EQ(rig.adapter.data & (sim::line_reset | sim::line_scl | sim::line_sda),
              start & (sim::line_reset | sim::line_scl | sim::line_sda));
    EXPECT_EQ(rig.clock.now(), t_before) << "no wait";
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.front().data & line_mhz_enable, 0) << "mhz_enable falls first";
  }
}

TEST_F(PcfTest, TheChipDrivesPin11OnlyWhileReadingWithDataEnableLowAndPower) {
  // The status bit is set while pin 11 is low, and the chip pulls the pin low for a data bit of 1.
  auto pin11_low = [&] { return (rig.adapter.status() & sim::status_pin11_inv) != 0; };
  chip.array[0][0] = 1;
  chip.array[0][1] = 0;
  chip.array[0][2] = 1;
  start_5001();
  write_1bit(1);
  write_1bit(0);
  write_1bit(1);
  EXPECT_FALSE(pin11_low()) << "during the header";
  set_clock();  // the turn-around, with data_enable still high
  clr_clock();
  EXPECT_FALSE(pin11_low()) << "bit 0 is 1, but data_enable is high";
  clr_data_enable();
  EXPECT_TRUE(pin11_low()) << "bit 0";
  // Each full clock pulse moves the chip on to its next bit; the entries 1, 0, 1 make every step
  // visible as a change on the pin.
  set_clock();
  clr_clock();
  EXPECT_FALSE(pin11_low()) << "bit 1";
  set_clock();
  clr_clock();
  EXPECT_TRUE(pin11_low()) << "bit 2";
  chip.powered = false;
  EXPECT_FALSE(pin11_low()) << "bit 2 without power";
}

TEST_F(PcfTest, AnArrayNumberOutsideOneToThreeTouchesNothing) {
  std::memset(rarray1, 0x11, 38);
  std::memset(rarray2, 0x22, 38);
  std::memset(rarray3, 0x33, 38);
  // 4 and 7 have low bits that look like array numbers 0 and 3, so a number cut down to two bits
  // would send 7 to array 3.
  for (unsigned n : {0u, 4u, 7u}) {
    record();
    rd_array(n);
    wr_array(n);
    EXPECT_TRUE(rec.events.empty()) << n;
    EXPECT_EQ(rig.clock.now(), t_before) << n;
  }
  for (int i = 0; i < 38; ++i) {
    EXPECT_EQ(rarray1[i], 0x11);
    EXPECT_EQ(rarray2[i], 0x22);
    EXPECT_EQ(rarray3[i], 0x33);
  }
}

TEST(Array38, CompareAndCopyCoverEntriesZeroTo37Only) {
  // Two entries more than an array has, to show where the functions stop.
  std::uint8_t a[40], b[40];
  for (int i = 0; i < 40; ++i) a[i] = b[i] = static_cast<std::uint8_t>(i & 1);
  EXPECT_EQ(cmp38(a, b), 1);
  b[38] = 9;  // beyond the array
  EXPECT_EQ(cmp38(a, b), 1);
  // Entry 37 was 1, being odd, so this makes the last entry that counts differ. It is put back
  // below so that entry 0 alone is then the difference.
  b[37] = 0;
  EXPECT_EQ(cmp38(a, b), 0);
  b[37] = 1;
  b[0] = 1;
  EXPECT_EQ(cmp38(a, b), 0);

  std::uint8_t dst[40];
  // The 0xAA bytes at 38 and 39 must survive the copy.
  std::memset(dst, 0xAA, sizeof dst);
  mov38(dst, a);
  EXPECT_EQ(std::memcmp(dst, a, 38), 0);
  EXPECT_EQ(dst[38], 0xAA);
  EXPECT_EQ(dst[39], 0xAA);
}

}  // namespace
