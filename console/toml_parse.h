// The one parse of TOML text that every program's reader uses (the text form of a configuration,
// the assignments of set and of a series' list, the wiring files). toml++ builds a table for each
// part of a dotted key and each level of a table header, and parses nested arrays and inline
// tables by recursion, with no bound on the depth of keys and headers: a key of some ten
// thousand parts overflows the stack. So the text is scanned first, and one that nests tables,
// arrays or inline tables deeper than max_toml_depth is refused, with its line, before toml++
// sees it; no reader here needs more than a few levels.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t max_toml_depth = 32;

struct TomlParsed {
  bool ok = false;
  toml::table table;
  std::size_t line = 0;     // of the fault, from 1
  std::string description;  // the fault: toml++'s own words, or the depth refused
};

// `text` parsed, `source` naming it in toml++'s record of where each node came from.
TomlParsed parse_toml(std::string_view text, std::string_view source = {});

}  // namespace platform
