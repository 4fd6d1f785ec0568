// UTF-8 as the text files of the programs take it: every sequence well formed, none overlong,
// no surrogate, none beyond U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the sequence that starts at v[i], 0 when none does (a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
inline std::size_t length_at(std::string_view v, std::size_t i) {
  const auto at = [v](std::size_t k) { return static_cast<unsigned char>(v[k]); };
  const unsigned char c = at(i);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (i + n > v.size() || at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

// Whether the whole of `s` is UTF-8.
inline bool valid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = length_at(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace utf8
