// Drives the whole editor with a script of keys and actions (rig::Script), with the helpers the
// editor's tests share: key codes, attributes, the menu line, and putting the user on a field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/k40eedi.h"
#include "40VK/screen.h"
#include "console/keys.h"
#include "console/platform.h"
#include "tests/support/rig.h"
#include "tests/support/script.h"

namespace edit_test {

inline constexpr std::uint16_t tab = 0x0F09, keypad_dot = 0x532E;
using key::dot;
inline constexpr std::uint16_t keypad_5 = 0x4C35, home = 0x4700, del = 0x5300, f5 = 0x3F00;
inline constexpr std::uint8_t list_attr = 0x02, typed_attr = 0x03;
inline constexpr std::uint8_t message_attr = 0x07;  // colour 2

// The menu on the message line while the user edits the fields.
inline const std::string menu_line =
    " [SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT";

// The key that types character `c`.
inline std::uint16_t ch(char c) { return platform::ascii_key(c); }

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
  // The message line, columns 2-78, without its trailing blanks.
  std::string message() const {
    std::string s = rig.text(2, 24, 77);
    return s.erase(s.find_last_not_of(' ') + 1);
  }

  rig::Rig rig;
  rig::Script script;
};

}  // namespace edit_test
