// ASCII letter case, as DOS file names and the pager's lists know it: only a-z and A-Z fold into
// each other; every other byte stands for itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace letter_case {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `a` and `b` are the same text, letter case aside.
constexpr bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace letter_case
