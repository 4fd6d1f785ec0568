// The simulated chips as judges of the drivers: every driver sequence, at every program speed,
// keeps the rules of both data sheets (but for the write cycle at "High 1"); a sequence that
// breaks one rule is caught exactly once, at the write that broke it; and the list of both chips
// goes into a text file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "sim/violations.h"
#include "tests/support/rig.h"
#include "tests/support/transfer.h"

namespace {

using Kind = sim::Violation::Kind;
using sim::At24c02;

std::string report(const sim::Pager& pager) {
  return sim::violations_report(pager.eeprom.violations, pager.decoder.violations);
}

// ---------------------------------------------------------------------------------------------
// The drivers' own sequences.

// The write with its read-back as the editor's F1 runs it: the read-back follows inside the same
// bus bracket, and both buffers are compared.
void write_and_verify() { rig::send_and_read_back(); }

struct Sequence {
  const char* name;
  void (*run)();
  int image_writes;  // how many times the sequence sends the EEPROM image
};

const Sequence sequences[] = {
    {"EditorStartUp", [] { reset_5001(); release_pin(); }, 0},
    {"EditorWrite", rig::send_to_pager, 1},
    {"EditorRead", rig::read_from_pager, 0},
    {"EditorWriteAndVerify", write_and_verify, 1},
    {"DecoderResetAlone", reset_5001, 0},
    {"ProgrammerWrite",
     [] {
       reset_5001();
       wr_arrays();
       rd_arrays();
     },
     0},
    {"ProgrammerRead",
     [] {
       reset_5001();
       rd_arrays();
     },
     0},
};

// At "High 1" the driver's write-cycle wait (24219 counts of 3 loop passes of 62.5 ns, 4.54 ms)
// is shorter than the EEPROM's 5 ms: page 1 is addressed while page 0 is still being written and
// is ignored, so page 2 finds the chip idle again, and so on: every odd page of the 32.
constexpr std::size_t pages_addressed_in_write_cycle_at_high1 = 16;

class DriverSequences
    : public ::testing::TestWithParam<std::tuple<Sequence, std::uint8_t>> {};

TEST_P(DriverSequences, BreakNoRuleButTheWriteCycleAtHigh1) {
  const auto& [seq, speed] = GetParam();
  rig::Rig rig;
  sim::Pager pager;
  pager.load(sim::factory_content());
  pager.attach(rig.adapter);
  for (int i = 0; i < 256; ++i) databufout[i] = static_cast<std::uint8_t>(i * 73 + 11);
  for (int i = 0; i < 38; ++i) {
    warray1[i] = static_cast<std::uint8_t>(i % 3 == 0);
    warray2[i] = static_cast<std::uint8_t>(i % 2);
    warray3[i] = static_cast<std::uint8_t>(i % 5 < 2);
  }
  syncdelay = speed;
  seq.run();

  const std::size_t expected =
      speed == 0 ? pages_addressed_in_write_cycle_at_high1 * static_cast<std::size_t>(seq.image_writes)
                 : 0;
  EXPECT_EQ(pager.eeprom.violations.total() + pager.decoder.violations.total(), expected)
      << report(pager);
  for (const auto& v : pager.eeprom.violations.list())
    EXPECT_EQ(v.kind, Kind::write_cycle) << v.text;
}

const char* const speed_names[] = {"High1", "Speed2", "Speed3", "Speed4", "Low5", "Interrupt"};

INSTANTIATE_TEST_SUITE_P(
    EverySpeed, DriverSequences,
    ::testing::Combine(::testing::ValuesIn(sequences), ::testing::Range(std::uint8_t{0},
                                                                        std::uint8_t{6})),
    [](const ::testing::TestParamInfo<DriverSequences::ParamType>& p) {
      return std::string(std::get<0>(p.param).name) + "_" +
             speed_names[std::get<1>(p.param)];
    });

// ---------------------------------------------------------------------------------------------
// Wrong sequences, written line by line on the adapter with chosen times.

using sim::line_reset, sim::line_scl, sim::line_sda, sim::line_mhz_enable, sim::line_p09,
    sim::line_p16;

// Longer than every limit of the chip.
constexpr std::uint64_t ample_ns = 5000;

// How long each step of a frame holds its lines.
struct Pace {
  std::uint64_t setup, high, low;  // data set-up; SCL high; SCL low in all
  std::uint64_t start_setup, start_hold, stop_setup, bus_free;
};
constexpr Pace ample{ample_ns, ample_ns, 2 * ample_ns, ample_ns, ample_ns, ample_ns, ample_ns};
constexpr Pace at_the_limits{At24c02::data_setup_min_ns,  At24c02::scl_high_min_ns,
                             At24c02::scl_low_min_ns,     At24c02::start_setup_min_ns,
                             At24c02::start_hold_min_ns,  At24c02::stop_setup_min_ns,
                             At24c02::bus_free_min_ns};

// The data register, one line change per write unless a case says otherwise, each write followed
// by the time it holds. It begins as the editor's start-up leaves the lines (SCL and SDA high,
// reset high), then takes the reset line low, so that the EEPROM listens.
struct Bus {
  rig::Rig& rig;
  Pace pace = ample;
  std::uint8_t data = line_reset | line_scl | line_sda | line_p09;
  std::uint64_t rose = 0;  // the time of the last SCL rising edge

  explicit Bus(rig::Rig& r) : rig(r) {
    put(data);
    line(line_reset, false);
  }
  std::uint64_t put(std::uint8_t value, std::uint64_t hold_ns = ample_ns) {
    data = value;
    const std::uint64_t t = rig.clock.now();
    rig.adapter.out(adapter::data_register, data);
    rig.clock.t += hold_ns;
    return t;
  }
  std::uint64_t line(std::uint8_t mask, bool level, std::uint64_t hold_ns = ample_ns) {
    return put(static_cast<std::uint8_t>(level ? data | mask : data & ~mask), hold_ns);
  }
  std::uint64_t scl(bool level, std::uint64_t hold_ns = ample_ns) {
    const std::uint64_t t = line(line_scl, level, hold_ns);
    if (level) rose = t;
    return t;
  }
  std::uint64_t sda(bool level, std::uint64_t hold_ns = ample_ns) {
    return line(line_sda, level, hold_ns);
  }

  // The frame steps of the driver, at `pace`. Each begins with SCL low, or at rest.
  void start() {
    sda(true, pace.setup);
    scl(true, pace.start_setup);
    sda(false, pace.start_hold);
    scl(false, pace.low - pace.setup);
  }
  void stop() {
    sda(false, pace.setup);
    scl(true, pace.stop_setup);
    sda(true, pace.bus_free);
  }
  void bit(bool b) {
    sda(b, pace.setup);
    scl(true, pace.high);
    scl(false, pace.low - pace.setup);
  }
  void byte(std::uint8_t value) {
    for (int i = 7; i >= 0; --i) bit(((value >> i) & 1) != 0);
  }
  void release_for_bits(int n) {  // the chip's acknowledge, or n bits that the chip sends
    for (int i = 0; i < n; ++i) bit(true);
  }
  void page_write(std::uint8_t address, std::uint8_t value) {
    start();
    byte(0xA0);
    release_for_bits(1);
    byte(address);
    release_for_bits(1);
    byte(value);
    release_for_bits(1);
    stop();
  }
  void random_read(std::uint8_t address) {
    start();
    byte(0xA0);
    release_for_bits(1);
    byte(address);
    release_for_bits(1);
    start();
    byte(0xA1);
    release_for_bits(1);
    release_for_bits(8);
    bit(true);  // no acknowledge
    stop();
  }
};

struct FaultCase {
  const char* name;  // the fault the row catches, or why the sequence breaks no rule
  std::function<std::uint64_t(Bus&)> run;  // returns when the fault shows
  std::optional<Kind> kind;                             // none: nothing may be reported
  const char* text = "";
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase fault_cases[] = {
    {"SclAndSdaInOnePortWrite",
     [](Bus& b) {
       b.start();
       return b.put(b.data | line_scl | line_sda);  // a data bit set with its clock
     },
     Kind::scl_sda_together, "SCL and SDA changed in one port write"},
    {"StartInsideAByteToTheChip",
     [](Bus& b) {
       b.start();
       b.bit(true);
       b.bit(false);
       b.bit(true);
       b.sda(true);
       b.scl(true);
       return b.sda(false);
     },
     Kind::condition_in_byte, "start condition after 3 of the 8 bits of a byte to the chip"},
    {"StopOnTheAcknowledgeClockOfARead",
     [](Bus& b) {
       b.start();
       b.byte(0xA1);
       b.release_for_bits(1);
       b.release_for_bits(8);
       b.sda(false);  // the adapter's acknowledge, then SDA up while SCL is still high
       b.scl(true);
       return b.sda(true);
     },
     Kind::condition_in_byte, "stop condition on the clock of the adapter's acknowledge"},
    {"SclLowTooShort",
     [](Bus& b) {
       b.start();
       b.sda(true);
       b.scl(true);
       b.scl(false, 400);
       b.sda(false, 400);
       return b.scl(true);
     },
     Kind::scl_low, "SCL low 0.800 us, at least 1.200 us"},
    {"SclHighTooShort",
     [](Bus& b) {
       b.start();
       b.sda(true);
       b.scl(true, 500);
       return b.scl(false);
     },
     Kind::scl_high, "SCL high 0.500 us, at least 0.600 us"},
    {"BusFreeTooShortBetweenStopAndStart",
     [](Bus& b) {
       b.start();
       b.sda(false);
       b.scl(true);
       b.sda(true, 1000);  // the stop
       return b.sda(false);
     },
     Kind::bus_free, "bus free (stop to start) 1.000 us, at least 1.200 us"},
    {"StartHoldTooShort",
     [](Bus& b) {
       b.sda(false, 400);  // a start from rest
       return b.scl(false);
     },
     Kind::start_hold, "start hold (start to SCL falling) 0.400 us, at least 0.600 us"},
    {"StartSetupTooShort",
     [](Bus& b) {
       b.scl(false);
       b.scl(true, 400);
       return b.sda(false);
     },
     Kind::start_setup, "start set-up (SCL rising to start) 0.400 us, at least 0.600 us"},
    {"DataSetupTooShort",
     [](Bus& b) {
       b.start();
       b.sda(true, 50);
       return b.scl(true);
     },
     Kind::data_setup, "data set-up (SDA change to SCL rising) 0.050 us, at least 0.100 us"},
    {"StopSetupTooShort",
     [](Bus& b) {
       b.scl(false);
       b.sda(false);
       b.scl(true, 400);
       return b.sda(true);
     },
     Kind::stop_setup, "stop set-up (SCL rising to stop) 0.400 us, at least 0.600 us"},
    {"AddressedDuringTheWriteCycle",
     [](Bus& b) {
       b.page_write(0x10, 0x55);
       b.start();
       b.byte(0xA0);
       return b.rose;  // known once its last bit is in
     },
     Kind::write_cycle, "start and device address 0xA0 15.000 us into the 5.000 ms write cycle"},
    {"ProgrammingPulseTooShort",
     [](Bus& b) {
       b.line(line_mhz_enable, true, 500000);
       return b.line(line_mhz_enable, false);
     },
     Kind::short_pulse, "programming pulse on mhz_enable 500.000 us, at least 1.000 ms"},

    // Sequences that break no rule.
    {"EveryTimeAtItsLimitToTheNanosecond",
     [](Bus& b) {
       b.pace = at_the_limits;
       b.random_read(0x20);
       b.page_write(0x10, 0x55);
       return 0;
     },
     std::nullopt},
    {"AnotherDevicesAddressDuringTheWriteCycle",
     [](Bus& b) {
       b.page_write(0x10, 0x55);
       b.start();
       b.byte(0xA2);
       return 0;
     },
     std::nullopt},
    {"ADummyWriteStartsNoWriteCycle",
     [](Bus& b) {
       b.start();
       b.byte(0xA0);
       b.release_for_bits(1);
       b.byte(0x10);
       b.release_for_bits(1);
       b.stop();
       b.start();
       b.byte(0xA0);
       return 0;
     },
     std::nullopt},
    {"WithResetHighTheBusIsThePagers",
     [](Bus& b) {
       b.line(line_reset, true);
       b.put(b.data & ~(line_scl | line_sda), 100);
       b.put(b.data | line_scl | line_sda, 100);
       return 0;
     },
     std::nullopt},
    {"EdgesBeforeTheResetLineWentHighAreForgotten",
     [](Bus& b) {
       b.scl(false, 100);
       b.line(line_reset, true, 100);
       b.line(line_reset, false, 100);
       b.scl(true);  // SCL low 0.3 us, but the chip listened only for the last 0.1 us of it
       return 0;
     },
     std::nullopt},
    {"WithoutSupplyNeitherChipJudges",
     [](Bus& b) {
       b.rig.adapter.power = false;
       b.put(b.data & ~(line_scl | line_sda), 100);
       b.line(line_mhz_enable, true, 1000);
       b.line(line_mhz_enable, false);
       return 0;
     },
     std::nullopt},
    {"APulseWhileTheDecoderIsHeldInReset",
     [](Bus& b) {
       b.line(line_p09, false);
       b.rig.adapter.out(adapter::control_register, line_p16);
       b.line(line_mhz_enable, true, 1000);
       b.line(line_mhz_enable, false);
       return 0;
     },
     std::nullopt},
};

class WrongSequences : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WrongSequences, AreCaughtOnceAtTheWriteThatBreaksTheRule) {
  const FaultCase& c = GetParam();
  rig::Rig rig;
  sim::Pager pager;
  pager.attach(rig.adapter);
  Bus bus(rig);
  const std::uint64_t when = c.run(bus);

  std::vector<sim::Violation> all = pager.eeprom.violations.list();
  for (const auto& v : pager.decoder.violations.list()) all.push_back(v);
  if (!c.kind) {
    EXPECT_TRUE(all.empty()) << report(pager);
    return;
  }
  ASSERT_EQ(all.size(), 1u) << report(pager);
  EXPECT_EQ(all[0].kind, *c.kind) << all[0].text;
  EXPECT_EQ(all[0].t_ns, when);
  EXPECT_NE(all[0].text.find(c.text), std::string::npos) << all[0].text;
}

INSTANTIATE_TEST_SUITE_P(OneRuleEach, WrongSequences, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<FaultCase>& p) {
                           return std::string(p.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// The violations file.

TEST(ViolationsReport, CountsThenBothChipsInTimeOrder) {
  sim::Violations eeprom, decoder;
  EXPECT_EQ(sim::violations_report(eeprom, decoder), "0 violations\n");
  eeprom.add(1500, Kind::scl_low, "SCL low");
  eeprom.add(9000, Kind::stop_setup, "stop set-up");
  decoder.add(4000, Kind::short_pulse, "pulse");
  decoder.add(9000, Kind::short_pulse, "pulse again");
  EXPECT_EQ(sim::violations_report(eeprom, decoder, 1000),
            "4 violations\n"
            "         500 ns  AT24C02  SCL low\n"
            "        3000 ns  PCF5001  pulse\n"
            "        8000 ns  AT24C02  stop set-up\n"
            "        8000 ns  PCF5001  pulse again\n");
  decoder.clear();
  EXPECT_EQ(sim::violations_report(decoder, eeprom).substr(0, 12), "2 violations");
  eeprom.clear();
  eeprom.add(1, Kind::scl_low, "alone");
  EXPECT_EQ(sim::violations_report(eeprom, decoder).substr(0, 12), "1 violation\n");
}

// A driver that breaks a rule at every edge must not fill the memory: the list stops growing,
// and the file says how many there were.
TEST(ViolationsReport, AFloodIsCountedButNotAllKept) {
  sim::Violations eeprom, decoder;
  for (std::size_t i = 0; i < sim::Violations::kept_max + 5; ++i)
    eeprom.add(i, Kind::scl_low, "SCL low");
  EXPECT_EQ(eeprom.list().size(), sim::Violations::kept_max);
  EXPECT_EQ(eeprom.total(), sim::Violations::kept_max + 5);
  const std::string r = sim::violations_report(eeprom, decoder);
  EXPECT_EQ(r.substr(0, r.find('\n')),
            std::to_string(sim::Violations::kept_max + 5) +
                " violations; the first " + std::to_string(sim::Violations::kept_max) +
                " of each chip are listed");
}

TEST(ViolationsFile, HoldsTheReportOrNamesTheFileAndTheReason) {
  sim::Violations eeprom, decoder;
  eeprom.add(2000, Kind::bus_free, "bus free");
  const std::string path = std::string(K40_BINARY_DIR) + "/test_violations_file.txt";
  ASSERT_EQ(sim::write_violations(path, eeprom, decoder), "");
  std::ifstream in(path);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), sim::violations_report(eeprom, decoder));
  std::remove(path.c_str());

  const std::string bad = std::string(K40_BINARY_DIR) + "/no such directory/violations.txt";
  EXPECT_EQ(sim::write_violations(bad, eeprom, decoder),
            "cannot write the violations file '" + bad + "': No such file or directory");
}

}  // namespace
