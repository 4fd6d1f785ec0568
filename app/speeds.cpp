// The speeds by name: the texts of the editor's own "Program speed" field, so that the command
// line and the screen call each speed alike.
#include "app/speeds.h"

#include <cstring>

#include "40VK/config.h"
#include "console/letter_case.h"

namespace k40 {

namespace {

std::string trimmed(const char* text, std::size_t width) {
  std::string s(text, strnlen(text, width));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

constexpr int speed_count = sizeof text_syncdelay / sizeof text_syncdelay[0];

}  // namespace

std::string speed_text(int row) { return trimmed(text_syncdelay[row], sizeof text_syncdelay[row]); }

int speed_row(const std::string& name) {
  for (int row = 0; row < speed_count; ++row)
    if (letter_case::same_folded(name, speed_text(row))) return row;
  return -1;
}

std::string speed_list() {
  std::string s;
  for (int row = 0; row < speed_count; ++row) s += (row == 0 ? "" : ", ") + speed_text(row);
  return s;
}

}  // namespace k40
