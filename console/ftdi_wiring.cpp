// The FT232H wiring: the default, the TOML file that replaces it, and the conversion between the
// parallel-port register bytes the drivers use and the levels of the FT232H's pins.
#include "console/ftdi_wiring.h"

#include <toml++/toml.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ftdi {

namespace {

// Compares addresses, not contents: the argument must be one of the objects adapter::lines points
// to. A copy of a line gives line_count, one past the end of the arrays indexed with the result.
constexpr std::size_t index_of(const adapter::Line& line) {
  for (std::size_t i = 0; i < line_count; ++i)
    if (adapter::lines[i] == &line) return i;
  return line_count;
}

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
// A line added to adapter::lines without a default pin stops the build here.
static_assert(std::size(default_wires) == line_count);

// Built piece by piece: g++ 12 at -O2 takes "\"" + std::string(s) for an overlapping copy.
std::string in_quotes(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  q += s;
  q += '"';
  return q;
}

std::string at_line(const std::string& source, const toml::source_region& where) {
  return source + ":" + std::to_string(where.begin.line);
}

// Reads one line's table into `wire`: an empty string, else the message.
std::string read_wire(const std::string& source, const adapter::Line& line, const toml::node& node,
                      Wire& wire) {
  const std::string here = at_line(source, node.source()) + ": " + line.name;
  const toml::table* t = node.as_table();
  if (t == nullptr)
    return here + " is not a table; write " + line.name + " = { pin = \"AD4\" }";
  for (const auto& [key, value] : *t)
    if (key != "pin" && key != "inverted")
      return here + ": unknown key " + in_quotes(key.str()) + "; a line takes pin and inverted";
  const auto pin = (*t)["pin"].value<std::string>();
  if (!pin) return here + " has no pin; give it one (pin = \"AD4\")";
  if (!parse_pin(*pin, wire.pin))
    return here + ": the FT232H has no pin " + in_quotes(*pin) +
           "; its MPSSE pins are AD0-AD7 and AC0-AC7";
  if (wire.pin.bus == Bus::ad && (engine_pins & wire.pin.mask()) != 0)
    return here + ": " + pin_name(wire.pin) +
           " is one of the MPSSE engine's own pins (AD0, AD1, AD3), which carry no line";
  if (line.direction == adapter::Direction::in && wire.pin.bus != Bus::ad)
    return here + " is an input and must be on ADBUS (AD2, AD4-AD7), where one read samples "
                  "every input";
  const toml::node* inverted = t->get("inverted");
  wire.inverted = false;
  if (inverted != nullptr) {
    if (!inverted->is_boolean()) return here + ": inverted is true or false";
    wire.inverted = inverted->as_boolean()->get();
  }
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
  // "ac6" passes as bit 6 of ACBUS; "AD8" fails here and "AD10" at the length. `pin` is written
  // only after this test, so a refused name leaves it as it was.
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
  toml::table doc;
  try {
    doc = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    return at_line(source, e.source()) + ": " + std::string(e.description());
  }
  for (const auto& [key, value] : doc) {
    bool known = false;
    for (const adapter::Line* l : adapter::lines) known = known || key == l->name;
    if (!known) {
      std::string names;
      for (const adapter::Line* l : adapter::lines) names += (names.empty() ? "" : ", ") + std::string(l->name);
      return at_line(source, value.source()) + ": no adapter line is called " +
             in_quotes(key.str()) + "; the lines are " + names;
    }
  }
  Wiring w;
  std::array<const adapter::Line*, 16> on_ad{}, on_ac{};
  for (std::size_t i = 0; i < line_count; ++i) {
    const adapter::Line& line = *adapter::lines[i];
    const toml::node* node = doc.get(line.name);
    if (node == nullptr)
      return source + ": the line " + line.name + " is left out; give it a pin (" + line.name +
             " = { pin = \"AD4\" })";
    if (std::string e = read_wire(source, line, *node, w.wire[i]); !e.empty()) return e;
    auto& taken = w.wire[i].pin.bus == Bus::ad ? on_ad : on_ac;
    const adapter::Line*& other = taken[w.wire[i].pin.bit];
    if (other != nullptr)
      return at_line(source, node->source()) + ": " + pin_name(w.wire[i].pin) +
             " is named twice, for " + other->name + " and " + line.name +
             "; give each line a pin of its own";
    other = &line;
  }
  wiring = w;
  return {};
}

std::string read_wiring(const std::string& path, Wiring& wiring) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the wiring " + path + ": " + std::strerror(errno);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return "cannot read the wiring " + path + ": " + std::strerror(errno);
  return parse_wiring(text.str(), path, wiring);
}

// Flips a line's level where its wire is inverted; `!=` between the two bools is an exclusive or.
// A high line on an inverted wire gives true != true, so its pin bit stays 0, and a low one sets
// it.
BusLevels output_levels(const Wiring& wiring, std::uint8_t data, std::uint8_t control) {
  BusLevels b;
  for (std::size_t i = 0; i < line_count; ++i) {
    const adapter::Line& line = *adapter::lines[i];
    if (line.direction != adapter::Direction::out) continue;
    const std::uint8_t reg = line.reg == adapter::control_register ? control : data;
    const Wire& w = wiring.wire[i];
    if (adapter::level_in(line, reg) != w.inverted)
      (w.pin.bus == Bus::ad ? b.ad : b.ac) |= w.pin.mask();
  }
  return b;
}

// Only direction and pin count here, not level or inversion. The default wiring has SCL and SDA on
// AD4 and AD5, which gives ad = 0x30, and seven outputs on AC0-AC6, which gives ac = 0x7F.
BusLevels output_pins(const Wiring& wiring) {
  BusLevels b;
  for (std::size_t i = 0; i < line_count; ++i)
    if (adapter::lines[i]->direction == adapter::Direction::out)
      (wiring.wire[i].pin.bus == Bus::ad ? b.ad : b.ac) |= wiring.wire[i].pin.mask();
  return b;
}

// Undoes the wire's inversion before the register bit is made: a low pin on an inverted wire
// counts as a high line.
std::uint8_t status_of(const Wiring& wiring, std::uint8_t ad) {
  std::uint8_t s = 0;
  for (std::size_t i = 0; i < line_count; ++i) {
    const adapter::Line& line = *adapter::lines[i];
    if (line.direction != adapter::Direction::in) continue;
    const Wire& w = wiring.wire[i];
    s |= adapter::bit_for(line, ((ad & w.pin.mask()) != 0) != w.inverted);
  }
  return s;
}

// The inverse of output_levels for one register: lines of the other register are skipped, so the
// data and the control byte take a call each.
std::uint8_t register_of(const Wiring& wiring, std::uint16_t reg, BusLevels levels) {
  std::uint8_t r = 0;
  for (std::size_t i = 0; i < line_count; ++i) {
    const adapter::Line& line = *adapter::lines[i];
    if (line.direction != adapter::Direction::out || line.reg != reg) continue;
    const Wire& w = wiring.wire[i];
    const std::uint8_t bus = w.pin.bus == Bus::ad ? levels.ad : levels.ac;
    r |= adapter::bit_for(line, ((bus & w.pin.mask()) != 0) != w.inverted);
  }
  return r;
}

// The inverse of status_of: an input whose line is low sets its pin bit only if its wire is
// inverted.
std::uint8_t input_levels(const Wiring& wiring, std::uint8_t status) {
  std::uint8_t ad = 0;
  for (std::size_t i = 0; i < line_count; ++i) {
    const adapter::Line& line = *adapter::lines[i];
    if (line.direction != adapter::Direction::in) continue;
    const Wire& w = wiring.wire[i];
    if (adapter::level_in(line, status) != w.inverted) ad |= w.pin.mask();
  }
  return ad;
}

}  // namespace ftdi
