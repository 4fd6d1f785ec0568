// Drives the whole editor with a script of keys and actions. A key is handed out only when the
// editor asks for it, as a user types after the screen has changed, so no key is waiting when a
// message flushes the keyboard buffer. An action runs at the moment the editor asks for the next
// key: it can set up a field or look at the state between two keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/k40eedi.h"
#include "40VK/screen.h"
#include "console/keys.h"
#include "console/platform.h"
#include "tests/support/rig.h"

namespace edit_test {

inline constexpr std::uint16_t tab = 0x0F09, keypad_dot = 0x532E, dot = 0x342E;
inline constexpr std::uint16_t keypad_5 = 0x4C35, home = 0x4700, del = 0x5300, f5 = 0x3F00;
inline constexpr std::uint8_t list_attr = 0x02, typed_attr = 0x03;

class Script : public platform::Frontend {
 public:
  Script& keys(std::initializer_list<std::uint16_t> codes) {
    for (std::uint16_t c : codes) steps_.push_back(Step{c, {}});
    return *this;
  }
  Script& text(const std::string& s) {
    for (char c : s) steps_.push_back(Step{platform::ascii_key(c), {}});
    return *this;
  }
  Script& then(std::function<void()> action) {
    steps_.push_back(Step{0, std::move(action)});
    return *this;
  }
  Script& first(std::function<void()> action) {
    steps_.push_front(Step{0, std::move(action)});
    return *this;
  }
  bool done() const { return steps_.empty(); }

  std::uint16_t read_key() override {
    while (!steps_.empty() && steps_.front().action) {
      auto action = std::move(steps_.front().action);
      steps_.pop_front();
      action();
    }
    if (steps_.empty()) throw platform::KeysExhausted{};
    const std::uint16_t k = steps_.front().key;
    steps_.pop_front();
    return k;
  }
  bool key_ready() override { return false; }

 private:
  struct Step {
    std::uint16_t key;
    std::function<void()> action;
  };
  std::deque<Step> steps_;
};

// Puts the user on field `m` of address or folder `s`, with its page drawn, as if the user had
// moved there.
inline void go_to(std::uint8_t m, std::uint8_t s = 0) {
  mode = m;
  dispmenu();
  dispconfig();
  mode = m;
  submode = s;
  digit = 0;
  locate();
}

// A fresh program with the editor driven by a script; run() starts the editor, plays the script
// and returns when the editor waits for a key after it.
class EditorTest : public ::testing::Test {
 protected:
  EditorTest() { platform::install(&script, &rig.adapter, &rig.clock); }

  void run() {
    EXPECT_THROW(k40eedi(), platform::KeysExhausted);
    EXPECT_TRUE(script.done());
  }
  // Starts on field `m` of address or folder `s`, then plays the script.
  void run_from(std::uint8_t m, std::uint8_t s = 0) {
    script.first([m, s] { go_to(m, s); });
    run();
  }

  int cursor_column() const { return rig.cursor_column(); }
  int cursor_row() const { return rig.cursor_row(); }

  rig::Rig rig;
  Script script;
};

}  // namespace edit_test
