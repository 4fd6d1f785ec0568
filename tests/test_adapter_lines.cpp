// The adapter's line table and the README's pin table against the adapter's port map, kept here
// on its own: a wrong bit or rest level in the table would otherwise move every driver, the
// simulated adapter and its traces together, and every other test with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/adapter_lines.h"
#include "tests/support/readme.h"

namespace {

constexpr std::uint16_t data_reg = 0x378, status_reg = 0x379, control_reg = 0x37A;

enum Rest { input, low, high };

struct PortMap {
  const char* operation;  // its set_ operation, or its input operation
  std::uint16_t reg;
  std::uint8_t mask;
  int pin;
  const char* port_line;    // the PC port's name for the pin
  const char* readme_line;  // the adapter line as the README names it
  Rest rest;
  bool inverted;  // the port shows the pin inverted in the register
};

const PortMap port_map[] = {
    {"set_reset", data_reg, 0x01, 2, "D0", "reset", high, false},
    {"set_scl", data_reg, 0x02, 3, "D1", "SCL", high, false},
    {"set_sda", data_reg, 0x04, 4, "D2", "SDA out", high, false},
    {"set_clock", data_reg, 0x08, 5, "D3", "clock", low, false},
    {"set_data_enable", data_reg, 0x10, 6, "D4", "data_enable", high, false},
    {"set_write_data", data_reg, 0x20, 7, "D5", "write_data", high, false},
    {"set_mhz_enable", data_reg, 0x40, 8, "D6", "mhz_enable", low, false},
    {"set_p09", data_reg, 0x80, 9, "D7", "p09", high, false},
    {"set_p16", control_reg, 0x04, 16, "nInit", "p16", low, false},
    {"rd_sda", status_reg, 0x40, 10, "nAck", "SDA in", input, false},
    {"read_data", status_reg, 0x80, 11, "BUSY", "decoder data", input, true},
    {"power_detect", status_reg, 0x20, 12, "PError", "power", input, false},
};

const adapter::Line* line_at_pin(int pin) {
  for (const adapter::Line* l : adapter::lines)
    if (l->pin == pin) return l;
  return nullptr;
}

TEST(AdapterLines, TheRegistersAreThoseOfTheFirstPort) {
  EXPECT_EQ(adapter::port_base, data_reg);
  EXPECT_EQ(adapter::data_register, data_reg);
  EXPECT_EQ(adapter::status_register, status_reg);
  EXPECT_EQ(adapter::control_register, control_reg);
}

TEST(AdapterLines, EachLineHasItsRegisterBitRestLevelAndInversion) {
  ASSERT_EQ(std::size(adapter::lines), std::size(port_map)) << "a line the port map lacks";
  std::set<std::string> names;
  for (const PortMap& m : port_map) {
    const adapter::Line* l = line_at_pin(m.pin);
    ASSERT_NE(l, nullptr) << "no line at pin " << m.pin << " (" << m.operation << ")";
    const std::string what = std::string(m.operation) + " at pin " + std::to_string(m.pin);
    EXPECT_EQ(l->reg, m.reg) << what;
    EXPECT_EQ(l->mask(), m.mask) << what;
    EXPECT_EQ(l->direction == adapter::Direction::in, m.rest == input) << what;
    const adapter::Rest rest = m.rest == high  ? adapter::Rest::high
                               : m.rest == low ? adapter::Rest::low
                                               : adapter::Rest::none;
    EXPECT_EQ(l->rest, rest) << what;
    EXPECT_EQ(l->inverted, m.inverted) << what;
    EXPECT_TRUE(names.insert(l->name).second) << "two lines named " << l->name;
  }
}

TEST(AdapterLines, RegisterBytesAndLevels) {
  // At rest the data register reads reset, SCL, SDA, data_enable, write_data and p09 high.
  EXPECT_EQ(adapter::rest_of(data_reg), 0xB7);
  EXPECT_EQ(adapter::rest_of(control_reg), 0x00);
  EXPECT_EQ(adapter::lines_of(data_reg), 0xFF);
  EXPECT_EQ(adapter::lines_of(status_reg), 0xE0);
  EXPECT_EQ(adapter::lines_of(control_reg), 0x04);
  // Pin 11 low is its register bit set.
  EXPECT_EQ(adapter::bit_for(adapter::decoder_data, false), 0x80);
  EXPECT_EQ(adapter::bit_for(adapter::decoder_data, true), 0x00);
  EXPECT_FALSE(adapter::level_in(adapter::decoder_data, 0x80));
  EXPECT_TRUE(adapter::level_in(adapter::sda_in, 0x40));
}

TEST(AdapterLines, TheReadmesPinTableAgrees) {
  const auto rows = rig::readme_table("### The adapter's lines");
  ASSERT_FALSE(rows.empty()) << "no table under \"### The adapter's lines\" in README.md";
  ASSERT_EQ(rows[0], (std::vector<std::string>{"pin", "port line", "register bit", "adapter line",
                                               "at rest", "use"}));
  std::map<int, const PortMap*> by_pin;
  for (const PortMap& m : port_map) by_pin[m.pin] = &m;
  std::set<int> seen;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), 6u) << "README row " << r;
    if (row[1] == "ground") continue;
    const int pin = std::stoi(row[0]);
    ASSERT_TRUE(by_pin.contains(pin)) << "README names pin " << pin << ", which has no line";
    const PortMap& m = *by_pin[pin];
    seen.insert(pin);
    const char* reg = m.reg == data_reg ? "data " : m.reg == status_reg ? "status " : "control ";
    int bit = 0;
    while ((m.mask >> bit) != 1) ++bit;
    const std::string register_bit =
        reg + std::to_string(bit) + (m.inverted ? ", inverted" : "");
    EXPECT_EQ(row[1], m.port_line) << "pin " << pin;
    EXPECT_EQ(row[2], register_bit) << "pin " << pin;
    EXPECT_EQ(row[3], m.readme_line) << "pin " << pin;
    EXPECT_EQ(row[4], m.rest == high ? "high" : m.rest == low ? "low" : "") << "pin " << pin;
  }
  EXPECT_EQ(seen.size(), std::size(port_map)) << "a line missing from the README's table";
}

}  // namespace
