// argv as main receives it, from a list of strings (the program's name first); the strings and
// the pointers into them live as long as the Argv.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct Argv {
  std::vector<std::string> words;
  std::vector<char*> ptrs;
  explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
    for (auto& s : words) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  Argv(const Argv&) = delete;
  Argv& operator=(const Argv&) = delete;
  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return ptrs.data(); }
};
