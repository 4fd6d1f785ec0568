// The FT232H wiring: the default, the TOML file that changes it, and the conversion between the
// parallel-port register bytes the drivers use and the levels of the FT232H's pins.
#include "ports/ftdi_wiring.h"

#include <cctype>

#include "ports/wiring_file.h"

namespace ftdi {

namespace {

using wiring_file::index_of;

constexpr Pin ad(std::uint8_t bit) { return {Bus::ad, bit}; }
constexpr Pin ac(std::uint8_t bit) { return {Bus::ac, bit}; }

struct DefaultWire {
  const adapter::Line* line;
  Pin pin;
};
// The inputs together on ADBUS beside the EEPROM's bus; the decoder's lines and reset on ACBUS.
constexpr DefaultWire default_wires[] = {
    {&adapter::sda_in, ad(2)},     {&adapter::scl, ad(4)},        {&adapter::sda, ad(5)},
    {&adapter::decoder_data, ad(6)}, {&adapter::power, ad(7)},    {&adapter::reset, ac(0)},
    {&adapter::clock, ac(1)},      {&adapter::data_enable, ac(2)}, {&adapter::write_data, ac(3)},
    {&adapter::mhz_enable, ac(4)}, {&adapter::p09, ac(5)},        {&adapter::p16, ac(6)},
};
static_assert(std::size(default_wires) == line_count);

// Reads one line's pin into `wire`: an empty string, else the message.
std::string read_pin(const adapter::Line& line, const toml::node& node, const std::string& here,
                     Wire& wire) {
  const auto pin = node.value<std::string>();
  if (!pin) return here + " has no pin; give it one (pin = \"AD4\")";
  if (!parse_pin(*pin, wire.pin))
    return here + ": the FT232H has no pin " + wiring_file::in_quotes(*pin) +
           "; its MPSSE pins are AD0-AD7 and AC0-AC7";
  if (wire.pin.bus == Bus::ad && (engine_pins & wire.pin.mask()) != 0)
    return here + ": " + pin_name(wire.pin) +
           " is one of the MPSSE engine's own pins (AD0, AD1, AD3), which carry no line";
  if (line.direction == adapter::Direction::in && wire.pin.bus != Bus::ad)
    return here + " is an input and must be on ADBUS (AD2, AD4-AD7), where one read samples "
                  "every input";
  return {};
}

}  // namespace

const Wire& Wiring::of(const adapter::Line& line) const { return wire[index_of(line)]; }

std::string pin_name(Pin pin) {
  return std::string(pin.bus == Bus::ad ? "AD" : "AC") + static_cast<char>('0' + pin.bit);
}

bool parse_pin(std::string_view name, Pin& pin) {
  if (name.size() != 3 || std::toupper(static_cast<unsigned char>(name[0])) != 'A') return false;
  const int bus = std::toupper(static_cast<unsigned char>(name[1]));
  if ((bus != 'D' && bus != 'C') || name[2] < '0' || name[2] > '7') return false;
  pin = {bus == 'D' ? Bus::ad : Bus::ac, static_cast<std::uint8_t>(name[2] - '0')};
  return true;
}

Wiring default_wiring() {
  Wiring w;
  for (const DefaultWire& d : default_wires) w.wire[index_of(*d.line)] = {d.pin, false};
  return w;
}

std::string parse_wiring(std::string_view text, const std::string& source, Wiring& wiring) {
  constexpr wiring_file::Format format{"pin", "\"AD4\""};
  Wiring w = default_wiring();
  std::array<const adapter::Line*, 16> on_ad{}, on_ac{};
  std::array<std::string, line_count> where_of;
  std::array<bool, line_count> inverted{}, given{};
  const auto taker = [&](Pin pin) -> const adapter::Line*& {
    return (pin.bus == Bus::ad ? on_ad : on_ac)[pin.bit];
  };
  const auto read = [&](std::size_t i, const toml::node& node, const std::string& where,
                        const std::string& here) -> std::string {
    const adapter::Line& line = *adapter::lines[i];
    if (std::string e = read_pin(line, node, here, w.wire[i]); !e.empty()) return e;
    const adapter::Line*& other = taker(w.wire[i].pin);
    if (other != nullptr)
      return where + ": " + pin_name(w.wire[i].pin) + " is named twice, for " + other->name +
             " and " + line.name + "; give each line a pin of its own";
    other = &line;
    where_of[i] = where;
    return {};
  };
  if (std::string e = wiring_file::parse(text, source, format, read, inverted, given); !e.empty())
    return e;
  // A line left out keeps its default pin, which must still be free.
  for (std::size_t i = 0; i < line_count; ++i) {
    if (given[i]) continue;
    if (const adapter::Line* other = taker(w.wire[i].pin); other != nullptr)
      return wiring_file::default_taken(where_of[index_of(*other)], *other,
                                        pin_name(w.wire[i].pin), *adapter::lines[i], format);
  }
  for (std::size_t i = 0; i < line_count; ++i) w.wire[i].inverted = inverted[i];
  wiring = w;
  return {};
}

std::string read_wiring(const std::string& path, Wiring& wiring) {
  return wiring_file::read_wiring(path, wiring, parse_wiring);
}

namespace {

// The bus byte of `levels` that holds `pin`.
std::uint8_t& bus_of(BusLevels& levels, Pin pin) {
  return pin.bus == Bus::ad ? levels.ad : levels.ac;
}

}  // namespace

BusLevels output_levels(const Wiring& wiring, std::uint8_t data, std::uint8_t control) {
  BusLevels b;
  wiring_file::pins_high(wiring, adapter::Direction::out, {data, control, 0}, [&](std::size_t i) {
    bus_of(b, wiring.wire[i].pin) |= wiring.wire[i].pin.mask();
  });
  return b;
}

BusLevels output_pins(const Wiring& wiring) {
  BusLevels b;
  for (std::size_t i = 0; i < line_count; ++i)
    if (adapter::lines[i]->direction == adapter::Direction::out)
      bus_of(b, wiring.wire[i].pin) |= wiring.wire[i].pin.mask();
  return b;
}

std::uint8_t status_of(const Wiring& wiring, std::uint8_t ad) {
  return wiring_file::register_of(wiring, adapter::status_register, [&](std::size_t i) {
    return (ad & wiring.wire[i].pin.mask()) != 0;
  });
}

std::uint8_t register_of(const Wiring& wiring, std::uint16_t reg, BusLevels levels) {
  return wiring_file::register_of(wiring, reg, [&](std::size_t i) {
    return (bus_of(levels, wiring.wire[i].pin) & wiring.wire[i].pin.mask()) != 0;
  });
}

std::uint8_t input_levels(const Wiring& wiring, std::uint8_t status) {
  std::uint8_t ad = 0;
  wiring_file::pins_high(wiring, adapter::Direction::in, {0, 0, status},
                         [&](std::size_t i) { ad |= wiring.wire[i].pin.mask(); });
  return ad;
}

}  // namespace ftdi
