// The editor's messages as the tests compare them: by name (msg::), as the message line shows
// them. test_screen's table holds their exact texts once; every other test names them.
#pragma once

#include <cstdint>
#include <string>

#include "40VK/screen.h"

namespace rig {

// Message `m` as it reads on the message line, without the blanks that end some texts.
inline std::string shown(std::uint8_t m) {
  std::string s = commsgtext(m);
  return s.erase(s.find_last_not_of(' ') + 1);
}

// Message `m` with the outcome a command writes right after it ("ok!", "write file error!").
inline std::string shown(std::uint8_t m, const char* outcome) {
  return commsgtext(m) + std::string(outcome);
}

}  // namespace rig
