// The AT24C02 driver on the wire (line sequences, waits, frames), and the driver with the
// simulated EEPROM: round trips, the chip's own behaviour, and the faults a caller can meet.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "sim/at24c02_model.h"
#include "tests/support/rig.h"

namespace {

using platform::timer_counts_ns;

// Every write to the port with its time and the levels that followed it.
struct Write {
  std::uint64_t t;
  std::uint8_t data;
  std::uint8_t status;
};

struct Wire : sim::Watcher {
  std::vector<Write> writes;
  void sample(std::uint64_t t, std::uint8_t data, std::uint8_t, std::uint8_t status) override {
    writes.push_back({t, data, status});
  }
};

// The two-wire lines as words, one per port write: "SCL+", "SDA-", "RST-" for the line the
// write changed; a write that changed nothing is named by the wait after it ("SDA=" after 16
// counts, "SCL=" after 32). The wait after each write is held against the timing rule (runs on
// the Interrupt speed, where a delay of n counts lasts exactly timer_counts_ns(n)): SCL 32
// counts, SDA 16, reset low 1193, reset high none. A wait of the rule plus the 24219-count write
// cycle adds the word "WC"; any other wait adds "!<ns>".
std::string words(const std::vector<Write>& writes, std::uint8_t before, std::uint64_t end) {
  const std::uint64_t scl = timer_counts_ns(32), sda = timer_counts_ns(16);
  const std::uint64_t cycle = timer_counts_ns(24219);
  std::string out;
  std::uint8_t prev = before;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::uint64_t wait = (i + 1 < writes.size() ? writes[i + 1].t : end) - writes[i].t;
    const std::uint8_t changed = static_cast<std::uint8_t>((prev ^ writes[i].data) & 0x07);
    const char* dir = (writes[i].data & changed) != 0 ? "+" : "-";
    std::string w;
    std::uint64_t rule = 0;
    if (changed == 0x02) {
      w = std::string("SCL") + dir;
      rule = scl;
    } else if (changed == 0x04) {
      w = std::string("SDA") + dir;
      rule = sda;
    } else if (changed == 0x01) {
      w = std::string("RST") + dir;
      rule = *dir == '-' ? timer_counts_ns(1193) : 0;
    } else if (changed == 0 && (wait == sda || wait == sda + cycle)) {
      w = "SDA=";
      rule = sda;
    } else if (changed == 0 && wait == scl) {
      w = "SCL=";
      rule = scl;
    } else {
      w = "?";
      rule = wait;
    }
    if (wait == rule + cycle)
      w += " WC";
    else if (wait != rule)
      w += " !" + std::to_string(wait);
    out += (out.empty() ? "" : " ") + w;
    prev = writes[i].data;
  }
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (out.empty() ? "" : " ") + s;
  return out;
}

// A two-wire decoder of the bus as the port sees it: SCL from the data register, SDA from pin 10.
struct Byte {
  std::uint8_t value;
  bool ack;
};
struct Frame {
  std::vector<Byte> bytes;
  std::vector<std::size_t> restarts;  // a repeated start came before bytes[i]
  bool stopped = false;
};

std::vector<Frame> frames(const std::vector<Write>& writes, std::uint8_t before_data) {
  std::vector<Frame> out;
  bool scl = (before_data & 0x02) != 0, sda = (before_data & 0x04) != 0;
  bool open = false;
  int bits = 0;
  unsigned shift = 0;
  for (const Write& w : writes) {
    const bool c = (w.data & 0x02) != 0, d = (w.status & 0x40) != 0;
    if (c && scl && d != sda) {
      if (!d) {  // start
        if (open)
          out.back().restarts.push_back(out.back().bytes.size());
        else
          out.emplace_back();
        open = true;
        bits = 0;
        shift = 0;
      } else if (open) {  // stop
        out.back().stopped = true;
        open = false;
      }
    } else if (c && !scl && open) {
      if (++bits <= 8) {
        shift = (shift << 1) | (d ? 1u : 0u);
      } else {
        out.back().bytes.push_back({static_cast<std::uint8_t>(shift), !d});
        bits = 0;
        shift = 0;
      }
    }
    scl = c;
    sda = d;
  }
  return out;
}

// Every byte value once, in no simple order.
std::array<std::uint8_t, 256> pattern(unsigned seed) {
  std::array<std::uint8_t, 256> p{};
  for (unsigned i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i * 73u + seed);
  return p;
}

class At24c02Test : public rig::RigTest {
 protected:
  sim::At24c02 chip;
  Wire wire;
  std::uint8_t before = 0;

  void SetUp() override {
    syncdelay = 5;
    rig.adapter.chips.push_back(&chip);
  }
  void record() {
    before = rig.adapter.data;
    wire.writes.clear();
    rig.adapter.watcher = &wire;
  }
  std::string recorded_words() { return words(wire.writes, before, rig.clock.now()); }
  std::vector<Frame> recorded_frames() const { return frames(wire.writes, before); }
  void fill_out(const std::array<std::uint8_t, 256>& p) { std::memcpy(databufout, p.data(), 256); }
};

// ---------------------------------------------------------------------------------------------
// Bus steps: lines and waits.

TEST_F(At24c02Test, BusStepsDriveTheirLineSequencesWithTheirWaits) {
  chip.present = false;  // the adapter's own lines only
  const std::string bit1 = "SDA+ SCL+ SCL-", bit0 = "SDA- SCL+ SCL-", same = "SDA= SCL+ SCL-";
  const struct {
    const char* name;
    std::uint8_t start;  // data register before the step: D0 reset, D1 SCL, D2 SDA
    std::function<void()> step;
    std::string expected;
  } cases[] = {
      {"e2start at rest", 0x06, e2start, "SDA= SCL= SDA- SCL-"},
      {"e2start after a byte", 0x00, e2start, "SDA+ SCL+ SDA- SCL-"},
      {"e2stop at rest", 0x06, e2stop, "SCL- SDA- SCL+ SDA+"},
      {"e2stop after an acknowledge", 0x04, e2stop, "SCL= SDA- SCL+ SDA+"},
      {"wr_8bits 0xA5", 0x00, [] { wr_8bits(0xA5); },
       bit1 + " " + bit0 + " " + bit1 + " " + bit0 + " " + same + " " + bit1 + " " + bit0 + " " +
           bit1},
      {"ack_in after a 0 bit", 0x00, [] { ack_in(); }, "SCL+ SDA+ SCL-"},
      {"ack_in after a 1 bit", 0x04, [] { ack_in(); }, "SCL+ SDA= SCL-"},
      {"rd_8bits", 0x04, [] { rd_8bits(); }, repeat(same, 8)},
      {"ack_out", 0x04, ack_out, "SDA- SCL+ SCL- SDA+"},
      {"noack_out", 0x04, noack_out, "SCL+ SCL-"},
      {"ini_pin at rest", 0x07, ini_pin, "RST- SCL- SDA- SCL+ SDA+"},
      {"release_pin after a transfer", 0x00, release_pin, "SCL= SDA= SCL+ SDA+ RST+"},
  };
  for (const auto& c : cases) {
    rig.adapter.data = static_cast<std::uint8_t>(0xB0 | c.start);
    record();
    c.step();
    EXPECT_EQ(recorded_words(), c.expected) << c.name;
    EXPECT_EQ(rig.adapter.data & 0xF8, 0xB0) << c.name << ": other lines changed";
  }
}

TEST_F(At24c02Test, AcknowledgeAndReceivedBitsComeFromPin10) {
  chip.present = false;
  struct Driven : sim::Chip {
    bool level = true;
    void lines(std::uint64_t, std::uint8_t, std::uint8_t) override {}
    bool pin10(std::uint64_t) override { return level; }
  } sda;
  rig.adapter.chips.push_back(&sda);
  sda.level = false;
  EXPECT_EQ(ack_in(), 0);
  EXPECT_EQ(rd_8bits(), 0x00);
  sda.level = true;
  EXPECT_EQ(ack_in(), 1);
  EXPECT_EQ(rd_8bits(), 0xFF);
}

// ---------------------------------------------------------------------------------------------
// Whole transfers: frames, waits, delay counts, levels afterwards.

TEST_F(At24c02Test, ImageWriteIs32PageFramesOf10Bytes) {
  fill_out(pattern(5));
  ini_pin();
  record();
  wr_page(0);
  const auto f = recorded_frames();
  ASSERT_EQ(f.size(), 32u);
  for (std::size_t n = 0; n < 32; ++n) {
    ASSERT_EQ(f[n].bytes.size(), 10u) << "frame " << n;
    EXPECT_TRUE(f[n].stopped);
    EXPECT_TRUE(f[n].restarts.empty());
    EXPECT_EQ(f[n].bytes[0].value, 0xA0);
    EXPECT_EQ(f[n].bytes[1].value, 8 * n);
    for (std::size_t k = 0; k < 8; ++k)
      EXPECT_EQ(f[n].bytes[2 + k].value, databufout[8 * n + k]) << "frame " << n << " byte " << k;
    for (const Byte& b : f[n].bytes) EXPECT_TRUE(b.ack) << "frame " << n;
  }
  // Each page ends with its stop and then the write cycle; no other wait breaks the rule.
  const std::string w = recorded_words();
  const std::string page_end = "SCL= SDA- SCL+ SDA+ WC";  // SCL is low after the last ack_in
  std::size_t ends = 0;
  for (std::size_t at = w.find(page_end); at != std::string::npos; at = w.find(page_end, at + 1))
    ++ends;
  EXPECT_EQ(ends, 32u);
  EXPECT_EQ(w.find("WC"), w.find(page_end) + page_end.size() - 2);
  EXPECT_EQ(w.find('!'), std::string::npos) << w.substr(0, 400);
  EXPECT_EQ(w.find('?'), std::string::npos);
  EXPECT_EQ(w.substr(w.size() - page_end.size()), page_end);
  // SCL and SDA high, reset still low.
  EXPECT_EQ(rig.adapter.data & 0x07, 0x06);
}

TEST_F(At24c02Test, ImageReadIsOneSequentialRandomRead) {
  const auto p = pattern(200);
  std::memcpy(chip.memory, p.data(), 256);
  ini_pin();
  record();
  rd_page(0);
  const auto f = recorded_frames();
  ASSERT_EQ(f.size(), 1u);
  ASSERT_EQ(f[0].bytes.size(), 3u + 256u);
  EXPECT_TRUE(f[0].stopped);
  EXPECT_EQ(f[0].restarts, std::vector<std::size_t>{2});
  EXPECT_EQ(f[0].bytes[0].value, 0xA0);
  EXPECT_EQ(f[0].bytes[1].value, 0x00);
  EXPECT_EQ(f[0].bytes[2].value, 0xA1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(f[0].bytes[i].ack) << "the EEPROM acknowledges";
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(f[0].bytes[3 + i].value, p[i]) << "byte " << i;
    EXPECT_EQ(f[0].bytes[3 + i].ack, i < 255) << "byte " << i;
    EXPECT_EQ(databufin[i], p[i]) << "byte " << i;
  }
  const std::string w = recorded_words();
  EXPECT_EQ(w.find('!'), std::string::npos) << w.substr(0, 400);
  EXPECT_EQ(w.find('?'), std::string::npos);
  EXPECT_EQ(w.find("WC"), std::string::npos);
  EXPECT_EQ(rig.adapter.data & 0x07, 0x06);  // SCL and SDA high, reset still low

  record();
  release_pin();
  EXPECT_EQ(rig.adapter.data & 0x07, 0x07);
  EXPECT_TRUE(recorded_frames().empty());
}

// The delay counts of each transfer at a software-loop speed, summed from its steps: e2start,
// e2stop, ack_out 96 counts in 4 delays; a byte sent with its acknowledge 720 in 27; a byte
// received 640 in 24; noack_out 64 in 2.
TEST_F(At24c02Test, TransfersWaitTheirDelayCounts) {
  const std::uint64_t dummy_wr_counts = 96 + 2 * 720, dummy_wr_delays = 4 + 2 * 27;
  const struct {
    const char* name;
    std::function<void()> op;
    std::uint64_t counts, delays;
  } cases[] = {
      {"ini_pin", ini_pin, 1193 + 96, 1 + 4},
      {"release_pin", release_pin, 96, 4},
      {"rd_page", [] { rd_page(0); },
       dummy_wr_counts + (96 + 720) + 256 * 640 + 255 * 96 + 64 + 96,
       dummy_wr_delays + (4 + 27) + 256 * 24 + 255 * 4 + 2 + 4},
      {"wr_8bytes", [] { wr_8bytes(0, 0x18, 0x18); }, dummy_wr_counts + 8 * 720 + 96 + 24219,
       dummy_wr_delays + 8 * 27 + 4 + 1},
      {"wr_page", [] { wr_page(0); }, 32 * (dummy_wr_counts + 8 * 720 + 96 + 24219),
       32 * (dummy_wr_delays + 8 * 27 + 4 + 1)},
  };
  for (const auto& c : cases) {
    for (std::uint8_t speed : {std::uint8_t{0}, std::uint8_t{4}}) {
      const std::uint64_t factor = speed == 0 ? 3 : 53;
      syncdelay = speed;
      platform::delay_stats() = platform::DelayStats{};
      c.op();
      EXPECT_EQ(platform::delay_stats().loop_passes, factor * c.counts) << c.name;
      EXPECT_EQ(platform::delay_stats().loop_calls, c.delays) << c.name;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Through the simulated EEPROM.

TEST_F(At24c02Test, WhatIsWrittenReadsBackAtEverySafeSpeed) {
  for (std::uint8_t speed = 1; speed <= 5; ++speed) {
    syncdelay = speed;
    fill_out(pattern(speed));
    std::memset(databufin, 0, 256);
    ini_pin();
    wr_page(0);
    rd_page(0);
    release_pin();
    EXPECT_EQ(std::memcmp(chip.memory, databufout, 256), 0) << "speed " << int(speed);
    EXPECT_EQ(verifybuf(), 1) << "speed " << int(speed);
  }
}

TEST_F(At24c02Test, VerifybufFindsADifferenceInAnyByte) {
  fill_out(pattern(9));
  std::memcpy(databufin, databufout, 256);
  EXPECT_EQ(verifybuf(), 1);
  for (int i : {0, 1, 128, 254, 255}) {
    databufin[i] ^= 0x01;
    EXPECT_EQ(verifybuf(), 0) << "byte " << i;
    databufin[i] ^= 0x01;
  }
}

// What the caller sees of each fault: the transfers return normally, and only the comparison
// after the read-back tells.
TEST_F(At24c02Test, WithoutAWorkingEepromEveryByteReadsFF) {
  const struct {
    const char* name;
    bool present, powered;
    bool reset_high;  // the bus left to the pager: no ini_pin
  } cases[] = {
      {"no EEPROM", false, true, false},
      {"EEPROM without supply", true, false, false},
      {"reset line high", true, true, true},
  };
  for (const auto& c : cases) {
    chip.present = c.present;
    chip.powered = c.powered;
    const auto old = pattern(77);
    std::memcpy(chip.memory, old.data(), 256);
    fill_out(pattern(1));
    std::memset(databufin, 0x00, 256);
    if (c.reset_high)
      release_pin();
    else
      ini_pin();
    wr_page(0);
    rd_page(0);
    if (!c.reset_high) release_pin();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(databufin[i], 0xFF) << c.name << " byte " << i;
    EXPECT_EQ(verifybuf(), 0) << c.name;
    EXPECT_EQ(std::memcmp(chip.memory, old.data(), 256), 0) << c.name << ": memory changed";
  }
}

TEST_F(At24c02Test, AStuckBitFailsTheComparisonAtItsByteOnly) {
  chip.stick(0x41, 0x81, 0x01);  // bit 7 stuck at 0, bit 0 stuck at 1
  fill_out(pattern(3));
  databufout[0x41] = 0xC2;
  ini_pin();
  wr_page(0);
  rd_page(0);
  release_pin();
  EXPECT_EQ(databufin[0x41], 0x43);
  databufin[0x41] = 0xC2;
  EXPECT_EQ(verifybuf(), 1) << "only byte 0x41 differs";
  databufin[0x41] = 0x43;
  EXPECT_EQ(verifybuf(), 0);
}

// With a 30 ms write cycle the next page comes 20.3 ms after a stop and is not acknowledged, so
// the chip ignores that whole frame; the page after that comes 46.8 ms after the stop and is
// written.
TEST_F(At24c02Test, AWriteCycleLongerThanTheWaitLosesEveryOtherPage) {
  chip.write_cycle_ns = 30000000;
  const auto old = pattern(99);
  std::memcpy(chip.memory, old.data(), 256);
  fill_out(pattern(4));
  ini_pin();
  record();
  wr_page(0);
  rd_page(0);
  release_pin();
  for (int n = 0; n < 32; ++n) {
    const std::uint8_t* expect = n % 2 == 0 ? databufout + 8 * n : old.data() + 8 * n;
    EXPECT_EQ(std::memcmp(chip.memory + 8 * n, expect, 8), 0) << "page " << n;
    EXPECT_EQ(std::memcmp(databufin + 8 * n, expect, 8), 0) << "page " << n;
  }
  EXPECT_EQ(verifybuf(), 0);
  const auto f = recorded_frames();
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0].bytes.size(), 10u);
  // A busy EEPROM does not hold SDA low for the acknowledge, so the adapter's release of SDA
  // while SCL is high is a stop on the bus right after the control byte.
  EXPECT_EQ(f[1].bytes.size(), 1u);
  EXPECT_TRUE(f[1].stopped);
}

// ---------------------------------------------------------------------------------------------
// The simulated chip's own behaviour, driven with the bus steps.

class ChipTest : public At24c02Test {
 protected:
  void SetUp() override {
    At24c02Test::SetUp();
    const auto p = pattern(0);
    std::memcpy(chip.memory, p.data(), 256);
    ini_pin();
  }
  // A write frame of `bytes` from word address `at`, ending with a stop; the acknowledges.
  std::string write(std::uint8_t at, const std::vector<std::uint8_t>& bytes) {
    std::string acks;
    dummy_wr(0, at);
    for (std::uint8_t b : bytes) {
      wr_8bits(b);
      acks += ack_in() == 0 ? 'A' : 'N';
    }
    e2stop();
    return acks;
  }
  std::vector<std::uint8_t> read(int count, bool random, std::uint8_t at = 0) {
    if (random) dummy_wr(0, at);
    dadr_rd(0);
    std::vector<std::uint8_t> got;
    for (int i = 0; i < count; ++i) {
      got.push_back(rd_8bits());
      if (i + 1 < count)
        ack_out();
      else
        noack_out();
    }
    e2stop();
    return got;
  }
  void wait_ms(std::uint64_t ms) { rig.clock.t += ms * 1000000; }
};

TEST_F(ChipTest, PageWritesWrapInsideTheirPage) {
  EXPECT_EQ(write(0x0E, {0x11, 0x22, 0x33, 0x44}), "AAAA");
  EXPECT_EQ(chip.memory[0x0E], 0x11);
  EXPECT_EQ(chip.memory[0x0F], 0x22);
  EXPECT_EQ(chip.memory[0x08], 0x33);
  EXPECT_EQ(chip.memory[0x09], 0x44);
  EXPECT_EQ(chip.memory[0x10], pattern(0)[0x10]) << "the next page is untouched";
  EXPECT_EQ(chip.memory[0x0A], pattern(0)[0x0A]) << "bytes not sent keep their content";
  wait_ms(5);
  // A ninth byte overwrites the first.
  write(0x20, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(chip.memory[0x20], 9);
  EXPECT_EQ(chip.memory[0x21], 2);
  EXPECT_EQ(chip.memory[0x27], 8);
  EXPECT_EQ(chip.memory[0x28], pattern(0)[0x28]);
}

TEST_F(ChipTest, SequentialReadsWrapFrom255To0AndCarryOn) {
  const auto p = pattern(0);
  EXPECT_EQ(read(4, true, 0xFE), (std::vector<std::uint8_t>{p[0xFE], p[0xFF], p[0x00], p[0x01]}));
  EXPECT_EQ(read(1, false), std::vector<std::uint8_t>{p[0x02]}) << "current address read";
  EXPECT_EQ(read(2, true, 0x80), (std::vector<std::uint8_t>{p[0x80], p[0x81]}));
}

TEST_F(ChipTest, OnlyItsOwnAddressIsAcknowledged) {
  const struct {
    std::uint8_t pins, control;
    std::uint8_t ack;
  } cases[] = {
      {0, 0xA0, 0}, {0, 0xA1, 0}, {0, 0xA2, 1}, {0, 0xAE, 1}, {0, 0xB0, 1}, {0, 0x20, 1},
      {0, 0xE0, 1}, {3, 0xA6, 0}, {3, 0xA7, 0}, {3, 0xA0, 1},
  };
  for (const auto& c : cases) {
    chip.address_pins = c.pins;
    e2start();
    wr_8bits(c.control);
    EXPECT_EQ(ack_in(), c.ack) << std::hex << "control 0x" << int(c.control) << " pins "
                               << int(c.pins);
    if ((c.control & 1) != 0 && c.ack == 0) {
      rd_8bits();
      noack_out();
    }
    e2stop();
  }
}

TEST_F(ChipTest, DuringTheWriteCycleTheChipIgnoresTheBus) {
  chip.write_cycle_ns = 10000000;
  write(0x40, {0xAB});
  const auto p = pattern(0);
  EXPECT_EQ(write(0x41, {0xCD}), "N") << "nothing acknowledged, not even the data";
  EXPECT_EQ(chip.memory[0x41], p[0x41]);
  EXPECT_EQ(read(1, true, 0x40), std::vector<std::uint8_t>{0xFF});
  wait_ms(10);
  EXPECT_EQ(read(1, true, 0x40), std::vector<std::uint8_t>{0xAB});
  // A dummy write (no data before the stop) sets the pointer only: no write cycle follows.
  dummy_wr(0, 0x50);
  e2stop();
  EXPECT_EQ(read(1, false), std::vector<std::uint8_t>{p[0x50]});
  EXPECT_EQ(chip.memory[0x50], p[0x50]);
}

TEST_F(ChipTest, AStartBeforeTheStopDropsTheReceivedBytes) {
  dummy_wr(0, 0x30);
  wr_8bits(0x5A);
  ack_in();
  dadr_rd(0);  // repeated start: a read instead of the write
  rd_8bits();
  noack_out();
  e2stop();
  EXPECT_EQ(chip.memory[0x30], pattern(0)[0x30]);
  EXPECT_FALSE(chip.busy(rig.clock.now()));
}

TEST_F(ChipTest, StuckBitsHoldWhateverIsWrittenOrStored) {
  chip.stick(0x10, 0xF0, 0xA5);
  EXPECT_EQ(chip.cell(0x10), (pattern(0)[0x10] & 0x0F) | 0xA0);
  write(0x10, {0x00, 0xFF});
  EXPECT_EQ(chip.memory[0x10], 0xA0);
  EXPECT_EQ(chip.memory[0x11], 0xFF);
  chip.memory[0x10] = 0x0F;
  wait_ms(5);
  EXPECT_EQ(read(1, true, 0x10), std::vector<std::uint8_t>{0xAF});
}

// The stop path's end of an access: a page cut short at any byte or bit is dropped, not written,
// and the bus is released; where the pager has the bus, nothing is touched.
TEST_F(ChipTest, RestDropsAnOpenPageAndReleasesTheBus) {
  const auto p = pattern(0);
  struct Case {
    const char* what;
    int bytes;  // whole data bytes sent before the cut
    int bits;   // then bits of the next one
    bool acked;  // the cut falls in the acknowledge clock of the last byte
  };
  const Case cases[] = {
      {"after the word address", 0, 0, false},
      {"inside the third data byte", 2, 5, false},
      {"in the acknowledge of the fifth data byte", 5, 0, true},
  };
  for (const Case& c : cases) {
    pageopen = 1;
    dummy_wr(0, 0x40);
    for (int k = 0; k < c.bytes; ++k) {
      wr_8bits(0x00);
      if (!c.acked || k + 1 < c.bytes) ack_in();
    }
    for (int b = 0; b < c.bits; ++b) {
      clr_sda();
      set_scl();
      clr_scl();
    }
    if (c.acked) set_scl();  // the EEPROM holds SDA low for its acknowledge
    e2rest();
    pageopen = 0;
    EXPECT_NE(rig.adapter.data & sim::line_reset, 0) << c.what;
    EXPECT_NE(rig.adapter.data & sim::line_scl, 0) << c.what;
    EXPECT_NE(rig.adapter.data & sim::line_sda, 0) << c.what;
    wait_ms(5);
    EXPECT_EQ(std::memcmp(chip.memory + 0x40, p.data() + 0x40, 8), 0) << c.what;
    ini_pin();
  }
  // The pager's bus: reset high, no line changes.
  release_pin();
  const std::uint8_t data = rig.adapter.data;
  record();
  pageopen = 1;
  e2rest();
  pageopen = 0;
  EXPECT_TRUE(wire.writes.empty());
  EXPECT_EQ(rig.adapter.data, data);
}

TEST_F(ChipTest, ResetHighHandsTheBusBackMidTransfer) {
  const auto p = pattern(0);
  dummy_wr(0, 0x60);
  dadr_rd(0);
  // The chip now drives the first data bit, a 0; the reset line high makes it let go.
  EXPECT_EQ(rd_sda(), 0);
  set_reset();
  EXPECT_EQ(rd_sda(), 1);
  clr_reset();
  EXPECT_EQ(read(1, true, 0x61), std::vector<std::uint8_t>{p[0x61]});
}

}  // namespace
