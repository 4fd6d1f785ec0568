// The GPIO wiring: the default against the README's table (header pins, GPIO lines, rest levels
// and the parallel-port pins they stand for), the conversion between the registers the drivers
// write and the lines' levels, line by line against the stand-ins' own copy of the README's table
// and through a straight and an inverted wire, and a wiring file by
// offsets and names. The refusals and the chip's side are tested end to end
// (tests/e2e/gpio_setup.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/adapter_lines.h"
#include "ports/gpio_wiring.h"
#include "tests/standin/readme_wiring.h"
#include "tests/support/readme.h"

namespace {

TEST(GpioWiring, TheDefaultIsTheReadmesTable) {
  const auto rows = rig::readme_table("### On a Raspberry Pi's GPIO header");
  ASSERT_FALSE(rows.empty()) << "no table under the GPIO header's section in README.md";
  ASSERT_EQ(rows[0], (std::vector<std::string>{"header pin", "GPIO line", "adapter line",
                                               "at rest", "parallel-port pin"}));
  const gpio::Wiring w = gpio::default_wiring();
  std::size_t lines = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), 5u) << "README row " << r;
    if (row[2] == "ground") continue;
    const unsigned offset = static_cast<unsigned>(std::stoul(row[1]));
    const adapter::Line* line = nullptr;
    for (std::size_t i = 0; i < gpio::line_count; ++i)
      if (w.wire[i].offset == offset) line = adapter::lines[i];
    ASSERT_NE(line, nullptr) << "README wires GPIO " << offset << ", which the default leaves free";
    ++lines;
    EXPECT_EQ(row[0], std::to_string(gpio::header_pin(offset))) << "GPIO " << offset;
    EXPECT_EQ(row[4], std::to_string(line->pin)) << "GPIO " << offset << " carries " << line->name;
    EXPECT_EQ(row[3], line->rest == adapter::Rest::high  ? "high"
                      : line->rest == adapter::Rest::low ? "low"
                                                         : "")
        << line->name;
  }
  EXPECT_EQ(lines, gpio::line_count);
  // Each line on a GPIO of its own, all on the header, none inverted.
  for (std::size_t i = 0; i < gpio::line_count; ++i) {
    EXPECT_NE(gpio::header_pin(w.wire[i].offset), 0) << adapter::lines[i]->name;
    EXPECT_FALSE(w.wire[i].inverted);
    EXPECT_TRUE(w.wire[i].name.empty());
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(w.wire[i].offset, w.wire[j].offset);
  }
}

// Every output's level follows its own register bit and no other, straight or inverted, and the
// inputs' bits come back from their levels: a wrong register or mask moves a line the simulated
// pager never sees move, since the stand-in converts with the same routines.
TEST(GpioWiring, LevelsFollowTheirRegisterBitsThroughStraightAndInvertedWires) {
  for (const bool inverted : {false, true}) {
    gpio::Wiring w = gpio::default_wiring();
    for (gpio::Wire& wire : w.wire) wire.inverted = inverted;
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      const adapter::Line& line = *adapter::lines[i];
      const bool control = line.reg == adapter::control_register;
      for (const bool high : {false, true}) {
        // Every other bit of both registers at the opposite level.
        std::uint8_t data = high ? 0x00 : 0xFF, control_byte = high ? 0x00 : 0xFF;
        std::uint8_t& reg = control ? control_byte : data;
        reg = static_cast<std::uint8_t>((reg & ~line.mask()) | adapter::bit_for(line, high));
        EXPECT_EQ(gpio::output_level(w, i, data, control_byte), high != inverted)
            << line.name << (inverted ? " inverted" : "");
        EXPECT_EQ(gpio::register_bit(w, i, high != inverted), adapter::bit_for(line, high))
            << line.name;
      }
    }
  }
}

// Each line alone against the stand-ins' copy of the README's table (with which they wire the
// simulated pager): the register bit of the line on a GPIO drives that GPIO and no other, and an
// input's GPIO shows in its status bit.
TEST(GpioWiring, TheDefaultLinesAreThoseOfTheStandinsCopyOfTheReadme) {
  const gpio::Wiring w = gpio::default_wiring();
  for (const standin::wiring::Row& r : standin::wiring::gpio_rows) {
    SCOPED_TRACE(r.line);
    const unsigned offset = static_cast<unsigned>(std::stoul(r.place));
    std::size_t at = gpio::line_count;
    for (std::size_t i = 0; i < gpio::line_count; ++i)
      if (w.wire[i].offset == offset) at = i;
    ASSERT_LT(at, gpio::line_count) << "the default leaves GPIO " << offset << " free";
    const standin::wiring::PortPin* p = standin::wiring::port_pin(r.port_pin);
    const auto bit = static_cast<std::uint8_t>(1u << p->bit);
    EXPECT_EQ(gpio::register_bit(w, at, !p->inverted), bit);
    EXPECT_EQ(gpio::register_bit(w, at, p->inverted), 0);
    if (p->input) continue;
    const bool data = p->reg == adapter::data_register;
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      if (adapter::lines[i]->direction != adapter::Direction::out) continue;
      EXPECT_EQ(gpio::output_level(w, i, data ? bit : 0, data ? 0 : bit), i == at)
          << "GPIO " << w.wire[i].offset;
    }
  }
}

TEST(GpioWiring, AFileTakesOffsetsAndNames) {
  std::string text;
  for (std::size_t i = 0; i < gpio::line_count; ++i) {
    const std::string name = adapter::lines[i]->name;
    text += name + (i % 2 == 0
                        ? " = { line = " + std::to_string(30 + i) + " }\n"
                        : " = { line = \"PIN" + std::to_string(i) + "\", inverted = true }\n");
  }
  gpio::Wiring w;
  ASSERT_EQ(gpio::parse_wiring(text, "own.toml", w), "");
  for (std::size_t i = 0; i < gpio::line_count; ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(w.wire[i].offset, 30 + i);
      EXPECT_TRUE(w.wire[i].name.empty());
      EXPECT_FALSE(w.wire[i].inverted);
    } else {
      EXPECT_EQ(w.wire[i].name, "PIN" + std::to_string(i));
      EXPECT_TRUE(w.wire[i].inverted);
    }
  }
  // A refused file leaves the wiring as it was.
  const gpio::Wiring before = w;
  EXPECT_EQ(gpio::parse_wiring("reset = { line = \"\" }\n", "bad.toml", w),
            "bad.toml:1: reset: the line's name is empty; give the name the chip has for it");
  EXPECT_EQ(w.wire[1].name, before.wire[1].name);
}

// A file of a few lines changes only those; the others keep their default offsets, which no
// offset of the file may take (a name is checked on the chip, tests/e2e/gpio_setup.sh).
TEST(GpioWiring, APartialFileKeepsTheDefaultForTheLinesItLeavesOut) {
  gpio::Wiring w;
  ASSERT_EQ(gpio::parse_wiring("p16 = { line = 4, inverted = true }\nSCL = { line = \"PIN3\" }\n",
                               "two.toml", w),
            "");
  const gpio::Wiring d = gpio::default_wiring();
  for (std::size_t i = 0; i < gpio::line_count; ++i) {
    const adapter::Line& line = *adapter::lines[i];
    if (&line == &adapter::p16 || &line == &adapter::scl) continue;
    EXPECT_EQ(w.wire[i].offset, d.wire[i].offset) << line.name;
    EXPECT_TRUE(w.wire[i].by_default) << line.name;
  }
  EXPECT_EQ(w.of(adapter::p16).offset, 4u);
  EXPECT_TRUE(w.of(adapter::p16).inverted);
  EXPECT_FALSE(w.of(adapter::p16).by_default);
  EXPECT_EQ(w.of(adapter::scl).name, "PIN3");
  EXPECT_EQ(gpio::defaulted_lines(w),
            "reset, SDA, clock, data_enable, write_data, mhz_enable, p09, SDA_in, decoder_data and "
            "power");
  EXPECT_EQ(gpio::same_line_advice(w, 1, 11),
            "power is there by default: give power a line of its own in the wiring file");
  EXPECT_EQ(gpio::same_line_advice(w, 1, 8), "give each its own");

  gpio::Wiring f;
  EXPECT_EQ(gpio::parse_wiring("SDA = { line = 5 }\n", "f.toml", f),
            "f.toml:1: SDA takes the GPIO line 5, where SDA_in is by default; give SDA_in a line of "
            "its own (SDA_in = { line = ... })");
  // A line moved away frees its default offset for another.
  EXPECT_EQ(gpio::parse_wiring("SDA = { line = 5 }\nSDA_in = { line = 4 }\n", "f.toml", f), "");
  EXPECT_EQ(f.of(adapter::sda).offset, 5u);
}

// The chip is asked for a line by a C string, which ends at a NUL: "GPIO27\0" would find GPIO27.
TEST(GpioWiring, ANameWithAControlCharacterIsRefusedAndShown) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"GPIO27\\u0000\"", "\"GPIO27\\u0000\""},
      {"\"GPIO\\u0000x\"", "\"GPIO\\u0000x\""},
      {"\"GPIO\\t27\"", "\"GPIO\\u000927\""},
  };
  for (const auto& [value, shown] : cases) {
    SCOPED_TRACE(value);
    std::string text;
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      const std::string name = adapter::lines[i]->name;
      text += name + " = { line = " + (name == "SCL" ? value : std::to_string(40 + i)) + " }\n";
    }
    gpio::Wiring w;
    const std::string e = gpio::parse_wiring(text, "nul.toml", w);
    EXPECT_EQ(e, "nul.toml:2: SCL: the line's name " + shown +
                     " holds a control character; give the name the chip has for it");
    EXPECT_EQ(e.find('\0'), std::string::npos);
  }
}

}  // namespace
