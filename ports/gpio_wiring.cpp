// The GPIO wiring: the Raspberry Pi's header as the default, the TOML file that changes it, and
// the conversion between the register bytes the drivers use and the levels of the GPIO lines.
#include "ports/gpio_wiring.h"

#include <vector>

#include "ports/wiring_file.h"

namespace gpio {

namespace {

using wiring_file::index_of;

// The header's pins by GPIO number (0-27), from the Raspberry Pi's pinout.
constexpr int header_pins[] = {27, 28, 3,  5,  7,  29, 31, 26, 24, 21, 19, 23, 32, 33,
                               8,  10, 36, 11, 12, 35, 38, 40, 15, 16, 18, 22, 37, 13};

struct DefaultWire {
  const adapter::Line* line;
  unsigned offset;
};
// Clear of the pins that other functions use by default or by the usual overlays: the HAT's
// EEPROM bus (GPIO 0, 1), I2C1 with its pull-ups on the board (2, 3), the 1-wire bus (4), SPI0
// (7-11), the UART (14, 15) and PCM (18-21).
constexpr DefaultWire default_wires[] = {
    {&adapter::reset, 17},      {&adapter::scl, 27},        {&adapter::sda, 22},
    {&adapter::clock, 23},      {&adapter::data_enable, 24}, {&adapter::write_data, 25},
    {&adapter::mhz_enable, 12}, {&adapter::p09, 16},        {&adapter::p16, 26},
    {&adapter::sda_in, 5},      {&adapter::decoder_data, 6}, {&adapter::power, 13},
};
static_assert(std::size(default_wires) == line_count);


}  // namespace

const Wire& Wiring::of(const adapter::Line& line) const { return wire[index_of(line)]; }

bool is_header_chip(std::string_view label) {
  for (const char* l : header_labels)
    if (label == l) return true;
  return false;
}

int header_pin(unsigned offset) {
  return offset < std::size(header_pins) ? header_pins[offset] : 0;
}

Wiring default_wiring() {
  Wiring w;
  for (const DefaultWire& d : default_wires) {
    w.wire[index_of(*d.line)].offset = d.offset;
    w.wire[index_of(*d.line)].by_default = true;
  }
  return w;
}

std::string parse_wiring(std::string_view text, const std::string& source, Wiring& wiring) {
  constexpr wiring_file::Format format{"line", "17"};
  Wiring w = default_wiring();
  std::array<std::string, line_count> where_of;
  std::array<bool, line_count> inverted{}, given{};
  const auto read = [&](std::size_t i, const toml::node& node, const std::string& where,
                        const std::string& here) -> std::string {
    Wire& wire = w.wire[i];
    wire.by_default = false;
    if (const auto name = node.value_exact<std::string>()) {
      if (name->empty())
        return here + ": the line's name is empty; give the name the chip has for it";
      // The chip is asked by a C string: a name with a NUL in it would find the line that its
      // part before the NUL names.
      for (const char c : *name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          return here + ": the line's name " + wiring_file::in_quotes(*name) +
                 " holds a control character; give the name the chip has for it";
      wire.name = *name;
    } else if (const auto offset = node.value_exact<std::int64_t>()) {
      if (*offset < 0 || *offset > 0xFFFF)
        return here + ": " + std::to_string(*offset) + " is no line offset; give 0 or more";
      wire.offset = static_cast<unsigned>(*offset);
    } else {
      return here + ": line is an offset (line = 17) or a name (line = \"GPIO17\")";
    }
    for (std::size_t j = 0; j < i; ++j) {
      const Wire& other = w.wire[j];
      if (given[j] && other.name == wire.name &&
          (!wire.name.empty() || other.offset == wire.offset))
        return where + ": the GPIO line " +
               (wire.name.empty() ? std::to_string(wire.offset) : wiring_file::in_quotes(wire.name)) +
               " is named twice, for " + adapter::lines[j]->name + " and " +
               adapter::lines[i]->name + "; give each line one of its own";
    }
    where_of[i] = where;
    return {};
  };
  if (std::string e = wiring_file::parse(text, source, format, read, inverted, given); !e.empty())
    return e;
  // A line left out keeps its default offset, which no line of the file may take; a line given
  // by name is found on the chip, where the port checks it against the defaults.
  for (std::size_t i = 0; i < line_count; ++i) {
    if (given[i]) continue;
    for (std::size_t j = 0; j < line_count; ++j)
      if (given[j] && w.wire[j].name.empty() && w.wire[j].offset == w.wire[i].offset)
        return wiring_file::default_taken(where_of[j], *adapter::lines[j],
                                          "the GPIO line " + std::to_string(w.wire[i].offset),
                                          *adapter::lines[i], format);
  }
  for (std::size_t i = 0; i < line_count; ++i) w.wire[i].inverted = inverted[i];
  wiring = w;
  return {};
}

std::string read_wiring(const std::string& path, Wiring& wiring) {
  return wiring_file::read_wiring(path, wiring, parse_wiring);
}

std::string defaulted_lines(const Wiring& wiring) {
  std::vector<const char*> kept;
  for (std::size_t i = 0; i < line_count; ++i)
    if (wiring.wire[i].by_default) kept.push_back(adapter::lines[i]->name);
  std::string s;
  for (std::size_t i = 0; i < kept.size(); ++i)
    s += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + std::string(kept[i]);
  return s;
}

std::string same_line_advice(const Wiring& wiring, std::size_t a, std::size_t b) {
  for (const std::size_t i : {a, b})
    if (wiring.wire[i].by_default)
      return std::string(adapter::lines[i]->name) + " is there by default: give " +
             adapter::lines[i]->name + " a line of its own in the wiring file";
  return "give each its own";
}

bool output_level(const Wiring& wiring, std::size_t index, std::uint8_t data,
                  std::uint8_t control) {
  const bool in_control = adapter::lines[index]->reg == adapter::control_register;
  return wiring_file::pin_level(wiring, index, in_control ? control : data);
}

std::uint8_t register_bit(const Wiring& wiring, std::size_t index, bool level) {
  return wiring_file::register_bit(wiring, index, level);
}

}  // namespace gpio
