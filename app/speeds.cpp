// The speeds by name: the texts of the editor's own "Program speed" field, so that the command
// line and the screen call each speed alike.
#include "app/speeds.h"

#include <cstring>

#include "40VK/config.h"

namespace k40 {

namespace {

std::string trimmed(const char* text, std::size_t width) {
  std::string s(text, strnlen(text, width));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

constexpr int speed_count = sizeof text_syncdelay / sizeof text_syncdelay[0];

}  // namespace

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string speed_text(int row) { return trimmed(text_syncdelay[row], sizeof text_syncdelay[row]); }

int speed_row(const std::string& name) {
  for (int row = 0; row < speed_count; ++row)
    if (same_ignoring_case(name, speed_text(row))) return row;
  return -1;
}

std::string speed_list() {
  std::string s;
  for (int row = 0; row < speed_count; ++row) s += (row == 0 ? "" : ", ") + speed_text(row);
  return s;
}

}  // namespace k40
