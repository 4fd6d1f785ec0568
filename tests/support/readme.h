// The README's tables, for the tests that hold a table of the program against the one the user
// reads.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rig {

// The rows of the README's first table under the heading `heading` (the whole heading line, as
// "### The adapter's lines"), by their cells, the header row first.
inline std::vector<std::vector<std::string>> readme_table(const std::string& heading) {
  std::ifstream in(std::filesystem::path(K40_SOURCE_DIR) / "README.md");
  std::vector<std::vector<std::string>> rows;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#")) in_section = line == heading;
    if (!in_section || !line.starts_with("|") || line.starts_with("|---")) continue;
    std::vector<std::string> cells;
    std::istringstream s(line.substr(1));
    for (std::string cell; std::getline(s, cell, '|');) {
      const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace rig
