// The FT232H's wiring: the default against the README's table, the conversion between the port
// registers the drivers write and the pins' levels, line by line against the stand-in's own copy
// of the README's table (with which the stand-in wires the simulated pager) and both ways, and a
// wiring file that is taken. The refusals are tested end to end (tests/e2e/ftdi_setup.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/adapter_lines.h"
#include "ports/ftdi_wiring.h"
#include "tests/standin/readme_wiring.h"
#include "tests/support/readme.h"

namespace {

using ftdi::Bus;

TEST(FtdiWiring, TheDefaultIsTheReadmesTable) {
  const auto rows = rig::readme_table("### On an FT232H");
  ASSERT_FALSE(rows.empty()) << "no table under \"### On an FT232H\" in README.md";
  ASSERT_EQ(rows[0], (std::vector<std::string>{"FT232H pin", "adapter line", "at rest",
                                               "parallel-port pin"}));
  const ftdi::Wiring w = ftdi::default_wiring();
  std::size_t lines = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), 4u) << "README row " << r;
    if (row[1] == "not connected" || row[1] == "ground") continue;
    ftdi::Pin pin;
    ASSERT_TRUE(ftdi::parse_pin(row[0], pin)) << row[0];
    const adapter::Line* line = nullptr;
    for (std::size_t i = 0; i < ftdi::line_count; ++i)
      if (w.wire[i].pin == pin) line = adapter::lines[i];
    ASSERT_NE(line, nullptr) << "README wires " << row[0] << ", which the default leaves free";
    ++lines;
    EXPECT_EQ(row[3], std::to_string(line->pin)) << row[0] << " carries " << line->name;
    EXPECT_EQ(row[2], line->rest == adapter::Rest::high  ? "high"
                      : line->rest == adapter::Rest::low ? "low"
                                                         : "")
        << row[0];
    EXPECT_FALSE(w.of(*line).inverted) << line->name;
  }
  EXPECT_EQ(lines, ftdi::line_count) << "a line missing from the README's table";
}

TEST(FtdiWiring, TheLinesAtRestOnTheDefaultPins) {
  const ftdi::Wiring w = ftdi::default_wiring();
  const ftdi::BusLevels rest = ftdi::output_levels(
      w, adapter::rest_of(adapter::data_register), adapter::rest_of(adapter::control_register));
  EXPECT_EQ(rest.ad, 0x30);  // SCL (AD4) and SDA (AD5) high
  EXPECT_EQ(rest.ac, 0x2D);  // reset, data_enable, write_data and p09 high; clock, mhz_enable, p16 low
  const ftdi::BusLevels pins = ftdi::output_pins(w);
  EXPECT_EQ(pins.ad, 0x30);
  EXPECT_EQ(pins.ac, 0x7F);
  // Every input pin high: SDA released, the decoder's data high (a 0 bit, shown inverted), power.
  EXPECT_EQ(ftdi::status_of(w, 0xFF),
            adapter::sda_in.mask() | adapter::power.mask());
  EXPECT_EQ(ftdi::status_of(w, 0x00), adapter::decoder_data.mask());
}

// A wiring unlike the default: the buses swapped where they can be, every line inverted.
ftdi::Wiring shuffled() {
  const char* text = R"(
    reset = { pin = "AD7", inverted = true }
    SCL = { pin = "ac0", inverted = true }
    SDA = { pin = "AC7", inverted = true }
    clock = { pin = "AD2", inverted = true }
    data_enable = { pin = "AC1", inverted = true }
    write_data = { pin = "AC2", inverted = true }
    mhz_enable = { pin = "AC3", inverted = true }
    p09 = { pin = "AC4", inverted = true }
    p16 = { pin = "AC5", inverted = true }
    SDA_in = { pin = "AD6", inverted = true }
    decoder_data = { pin = "AD4", inverted = true }
    power = { pin = "AD5", inverted = true }
  )";
  ftdi::Wiring w;
  EXPECT_EQ(ftdi::parse_wiring(text, "shuffled.toml", w), "");
  return w;
}

TEST(FtdiWiring, AFileIsTakenAsWritten) {
  const ftdi::Wiring w = shuffled();
  EXPECT_EQ(ftdi::pin_name(w.of(adapter::scl).pin), "AC0");
  EXPECT_EQ(w.of(adapter::reset).pin, (ftdi::Pin{Bus::ad, 7}));
  EXPECT_TRUE(w.of(adapter::p16).inverted);
  // reset high is its pin low through the buffer; all else low at the pins is high at the lines.
  const ftdi::BusLevels l = ftdi::output_levels(w, adapter::reset.mask(), 0);
  EXPECT_EQ(l.ad, 0x04);  // clock (AD2) low at the line, high at the pin
  EXPECT_EQ(l.ac, 0xBF);  // SCL, SDA, data_enable, write_data, mhz_enable, p09 and p16
}

// A file of a few lines changes only those; the others keep their default pins, which no line of
// the file may take.
TEST(FtdiWiring, APartialFileKeepsTheDefaultForTheLinesItLeavesOut) {
  ftdi::Wiring w;
  ASSERT_EQ(ftdi::parse_wiring("SCL = { pin = \"AD4\" }\np16 = { pin = \"AC7\", inverted = true }\n",
                               "two.toml", w),
            "");
  const ftdi::Wiring d = ftdi::default_wiring();
  for (std::size_t i = 0; i < ftdi::line_count; ++i) {
    if (adapter::lines[i] == &adapter::p16) continue;
    EXPECT_EQ(w.wire[i].pin, d.wire[i].pin) << adapter::lines[i]->name;
    EXPECT_FALSE(w.wire[i].inverted) << adapter::lines[i]->name;
  }
  EXPECT_EQ(ftdi::pin_name(w.of(adapter::p16).pin), "AC7");
  EXPECT_TRUE(w.of(adapter::p16).inverted);

  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"a default's pin taken names the default to move", "reset = { pin = \"AD7\" }\n",
       "f.toml:1: reset takes AD7, where power is by default; give power a pin of its own "
       "(power = { pin = ... })"},
      {"the empty file is the default", "", ""},
      {"two named lines on one pin", "SCL = { pin = \"AC7\" }\nSDA = { pin = \"AC7\" }\n",
       "f.toml:2: AC7 is named twice, for SCL and SDA; give each line a pin of its own"},
      {"a moved line frees its default pin for another",
       "SCL = { pin = \"AC7\" }\nSDA = { pin = \"AD4\" }\nSDA_in = { pin = \"AD5\" }\n", ""},
  };
  for (const auto& c : cases) {
    ftdi::Wiring f;
    EXPECT_EQ(ftdi::parse_wiring(c.text, "f.toml", f), c.message) << c.name;
  }
}

// A message is printed as a C string: a NUL in a pin's name would end it there and hide the rest.
TEST(FtdiWiring, APinErrorShowsAControlCharacterInsteadOfEndingAtIt) {
  const std::string text = "reset = { pin = \"AC0\" }\nSCL = { pin = \"AD4\\u0000x\" }\n";
  ftdi::Wiring w;
  const std::string e = ftdi::parse_wiring(text, "nul.toml", w);
  EXPECT_EQ(e, "nul.toml:2: SCL: the FT232H has no pin \"AD4\\u0000x\"; its MPSSE pins are AD0-AD7 "
               "and AC0-AC7");
  EXPECT_EQ(e.find('\0'), std::string::npos);
}

// Each line alone against the stand-ins' copy of the README's table: its register bit drives
// exactly the pin the README names, and each input's pin shows in its status bit.
TEST(FtdiWiring, TheDefaultPinsAreThoseOfTheStandinsCopyOfTheReadme) {
  const ftdi::Wiring w = ftdi::default_wiring();
  // The status byte with every input's pin low: the inverted pin 11 reads set.
  std::uint8_t all_low = 0;
  for (const standin::wiring::Row& r : standin::wiring::ftdi_rows) {
    const standin::wiring::PortPin* p = standin::wiring::port_pin(r.port_pin);
    if (p->input && p->inverted) all_low |= static_cast<std::uint8_t>(1u << p->bit);
  }
  for (const standin::wiring::Row& r : standin::wiring::ftdi_rows) {
    SCOPED_TRACE(r.line);
    ftdi::Pin pin;
    ASSERT_TRUE(ftdi::parse_pin(r.place, pin));
    const standin::wiring::PortPin* p = standin::wiring::port_pin(r.port_pin);
    const auto bit = static_cast<std::uint8_t>(1u << p->bit);
    const ftdi::BusLevels none{};
    const ftdi::BusLevels alone{pin.bus == Bus::ad ? pin.mask() : none.ad,
                                pin.bus == Bus::ac ? pin.mask() : none.ac};
    if (p->input) {
      EXPECT_EQ(ftdi::status_of(w, alone.ad), all_low ^ bit);
      continue;
    }
    const bool data = p->reg == adapter::data_register;
    const ftdi::BusLevels l = ftdi::output_levels(w, data ? bit : 0, data ? 0 : bit);
    EXPECT_EQ(l.ad, alone.ad);
    EXPECT_EQ(l.ac, alone.ac);
  }
}

TEST(FtdiWiring, RegistersAndPinsConvertBothWays) {
  const ftdi::Wiring wirings[] = {ftdi::default_wiring(), shuffled()};
  const std::uint8_t data_lines = adapter::lines_of(adapter::data_register);
  const std::uint8_t control_lines = adapter::lines_of(adapter::control_register);
  const std::uint8_t status_lines = adapter::lines_of(adapter::status_register);
  for (std::size_t k = 0; k < std::size(wirings); ++k) {
    const ftdi::Wiring& w = wirings[k];
    for (int d = 0; d < 256; ++d)
      for (int c : {0, 0xFF}) {
        const ftdi::BusLevels l =
            ftdi::output_levels(w, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(c));
        ASSERT_EQ(ftdi::register_of(w, adapter::data_register, l), d & data_lines)
            << "wiring " << k << ", data " << d;
        ASSERT_EQ(ftdi::register_of(w, adapter::control_register, l), c & control_lines)
            << "wiring " << k << ", control " << c;
        const ftdi::BusLevels pins = ftdi::output_pins(w);
        ASSERT_EQ(l.ad & ~pins.ad, 0) << "a level on a pin that carries no output";
        ASSERT_EQ(l.ac & ~pins.ac, 0) << "a level on a pin that carries no output";
      }
    for (int s = 0; s < 256; ++s)
      ASSERT_EQ(ftdi::status_of(w, ftdi::input_levels(w, static_cast<std::uint8_t>(s))),
                s & status_lines)
          << "wiring " << k << ", status " << s;
  }
}

}  // namespace
