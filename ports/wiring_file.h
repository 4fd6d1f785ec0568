// The wiring files of the back ends that put the adapter's lines (console/adapter_lines.h) on
// the pins of another device (an FT232H, a GPIO chip): a TOML file of one table per line, named
// as in adapter::lines, each with the key that says where the line goes and, for a line through
// an inverting buffer, inverted = true. A line the file leaves out keeps the back end's default
// wiring. This reader checks what every such file must hold (the syntax, each line at most once
// and no other, a table with no other keys, inverted a boolean); the back end reads its own key
// and fills in its defaults.
#pragma once

#include <toml++/toml.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/adapter_lines.h"

namespace wiring_file {

inline constexpr std::size_t line_count = std::size(adapter::lines);

// The place of `line` in adapter::lines, the index of its wire in a back end's wiring.
constexpr std::size_t index_of(const adapter::Line& line) {
  for (std::size_t i = 0; i < line_count; ++i)
    if (adapter::lines[i] == &line) return i;
  return line_count;
}

// What the back end reads of one line: its place from `value`, the node of the format's key.
// `where` is the line's place in the file ("wiring.toml:3"), `here` begins a message about the
// line ("wiring.toml:3: SCL"). Returns an empty string, else the message.
using ReadPlace = std::function<std::string(std::size_t index, const toml::node& value,
                                            const std::string& where, const std::string& here)>;

struct Format {
  const char* key;      // "pin"
  const char* example;  // a value for the messages: "\"AD4\""
};

// `s` in double quotes, as the messages quote a name or a pin.
std::string in_quotes(std::string_view s);

// Reads `text`, a wiring file called `source` in the messages: calls `read` for each line the
// file names, in the order of adapter::lines, puts whether it is inverted into `inverted` and
// whether the file names it into `given`. An empty string, else the message.
std::string parse(std::string_view text, const std::string& source, const Format& format,
                  const ReadPlace& read, std::array<bool, line_count>& inverted,
                  std::array<bool, line_count>& given);

// The message for a line `left_out` that the file leaves out, whose default place `place` a line
// of the file (`taker`, at `where`) takes: "wiring.toml:3: SCL takes AD2, where SDA_in is by
// default; give SDA_in a pin of its own (SDA_in = { pin = ... })".
std::string default_taken(const std::string& where, const adapter::Line& taker,
                          const std::string& place, const adapter::Line& left_out,
                          const Format& format);

// The most a wiring file may hold, as for the text form of a configuration: one is some hundreds
// of bytes, so more is no wiring, and reading stops there rather than taking an endless input.
inline constexpr std::size_t text_limit = 1024 * 1024;

// The text of the file at `path` into `text`: an empty string, else the message.
std::string read_text(const std::string& path, std::string& text);

// The wiring file at `path` read and handed to a back end's `parse` (its parse_wiring, which
// names `path` in its messages) for `wiring`: an empty string, else the message.
template <typename Wiring>
std::string read_wiring(const std::string& path, Wiring& wiring,
                        std::string (*parse)(std::string_view, const std::string&, Wiring&)) {
  std::string text;
  if (std::string e = read_text(path, text); !e.empty()) return e;
  return parse(text, path, wiring);
}

// "wiring.toml:3", the place of `node` in the messages.
std::string at_line(const std::string& source, const toml::node& node);

// The pin layer of these back ends, between the register bytes the drivers use and the levels of
// the pins the wiring puts the lines on, through an inverting buffer where a line's wire says
// `inverted`. `Wiring` is a back end's wiring, whose wire[i] is the line adapter::lines[i].

// The register bytes as the drivers see them.
struct Registers {
  std::uint8_t data = 0, control = 0, status = 0;
  std::uint8_t of(std::uint16_t reg) const {
    return reg == adapter::data_register ? data : reg == adapter::control_register ? control
                                                                                   : status;
  }
};

// The level of the pin of line `index` for `register_byte`, a byte of the line's register.
template <typename Wiring>
bool pin_level(const Wiring& wiring, std::size_t index, std::uint8_t register_byte) {
  return adapter::level_in(*adapter::lines[index], register_byte) != wiring.wire[index].inverted;
}

// The bit of its register that line `index` stands for with its pin at the level `high`.
template <typename Wiring>
std::uint8_t register_bit(const Wiring& wiring, std::size_t index, bool high) {
  return adapter::bit_for(*adapter::lines[index], high != wiring.wire[index].inverted);
}

// Calls high_pin(index) for each line of `direction` whose pin is high for the bytes `r`.
template <typename Wiring, typename HighPin>
void pins_high(const Wiring& wiring, adapter::Direction direction, const Registers& r,
               HighPin high_pin) {
  for (std::size_t i = 0; i < line_count; ++i)
    if (adapter::lines[i]->direction == direction &&
        pin_level(wiring, i, r.of(adapter::lines[i]->reg)))
      high_pin(i);
}

// The byte of register `reg` whose lines' pins are at the levels high(index) gives.
template <typename Wiring, typename High>
std::uint8_t register_of(const Wiring& wiring, std::uint16_t reg, High high) {
  std::uint8_t b = 0;
  for (std::size_t i = 0; i < line_count; ++i)
    if (adapter::lines[i]->reg == reg) b |= register_bit(wiring, i, high(i));
  return b;
}

}  // namespace wiring_file
