// The wiring files of the back ends that put the adapter's lines (console/adapter_lines.h) on
// the pins of another device (an FT232H, a GPIO chip): a TOML file of one table per line, named
// as in adapter::lines, each with the key that says where the line goes and, for a line through
// an inverting buffer, inverted = true. This reader checks what every such file must hold (the
// syntax, every line once and no other, a table with no other keys, inverted a boolean); the back
// end reads its own key.
#pragma once

#include <toml++/toml.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console/adapter_lines.h"

namespace wiring_file {

inline constexpr std::size_t line_count = std::size(adapter::lines);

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

// Reads `text`, a wiring file called `source` in the messages: calls `read` for each line in the
// order of adapter::lines and puts whether it is inverted into `inverted`. An empty string, else
// the message.
std::string parse(std::string_view text, const std::string& source, const Format& format,
                  const ReadPlace& read, std::array<bool, line_count>& inverted);

// The most a wiring file may hold, as for the text form of a configuration: one is some hundreds
// of bytes, so more is no wiring, and reading stops there rather than taking an endless input.
inline constexpr std::size_t text_limit = 1024 * 1024;

// The text of the file at `path` into `text`: an empty string, else the message.
std::string read_text(const std::string& path, std::string& text);

// "wiring.toml:3", the place of `node` in the messages.
std::string at_line(const std::string& source, const toml::node& node);

}  // namespace wiring_file
