// The last level of every line in a VCD trace of the simulated adapter, and the levels of the
// adapter at rest, so that a test can tell that a program left the lines as they must be.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace rig {

inline std::map<std::string, char> final_levels(const std::string& path) {
  std::ifstream in(path);
  std::map<char, std::string> name_of;
  std::map<std::string, char> level;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w, size, id, name;
    if (line.rfind("$var", 0) == 0 && (words >> w >> w >> size >> id >> name)) name_of[id[0]] = name;
    if (line.size() == 2 && (line[0] == '0' || line[0] == '1')) level[name_of[line[1]]] = line[0];
  }
  return level;
}

// The trace's channels at rest, with the pager powered and the EEPROM's SDA released.
inline const std::map<std::string, char> trace_at_rest = {
    {"SCL", '1'},        {"SDA", '1'},         {"reset", '1'},      {"clock", '0'},
    {"write_data", '1'}, {"data_enable", '1'}, {"mhz_enable", '0'}, {"p09", '1'},
    {"p16", '0'},        {"sda_out", '1'},     {"pin10", '1'},      {"power", '1'},
};

}  // namespace rig
