// The PCF5001 array programmer on the headless screen: its screen, the cursor and bit keys, the
// write with read-back check, the read, the power check and the exit, against the simulated
// decoder with its faults.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "40VK/editor.h"
#include "40VK/k40eedi.h"
#include "DELAY/delay.h"
#include "P5001EED/p5001eed.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"
#include "console/console.h"
#include "sim/pcf5001_model.h"
#include "tests/support/rig.h"
#include "tests/support/script.h"

namespace {

using key::one, key::keypad_one, key::zero, key::keypad_zero;
constexpr std::uint16_t bang = 0x0221, letter_a = 0x1E61, y_lower = 0x1579, n_upper = 0x314E;

const std::string menu = "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT";
const std::string zeros(38, '0');

// The message line as the programmer leaves it, columns 2-78: the text from column 16.
std::string message_line(const std::string& text) {
  std::string s = std::string(14, ' ') + text;
  s.resize(77, ' ');
  return s;
}

std::string bits_of(const std::uint8_t* a) {
  std::string s;
  for (int i = 0; i < 38; ++i) s += static_cast<char>('0' + a[i]);
  return s;
}

void set_bits(std::uint8_t* a, const std::string& bits) {
  for (int i = 0; i < 38; ++i) a[i] = static_cast<std::uint8_t>(bits[static_cast<std::size_t>(i)] - '0');
}

// Every write to the data register.
struct DataLog : sim::Watcher {
  std::vector<std::uint8_t> data;
  void sample(std::uint64_t, std::uint8_t d, std::uint8_t, std::uint8_t) override {
    data.push_back(d);
  }
};

// The program at its start values on the headless screen, with the simulated decoder on the
// adapter and keys from a script.
struct Session {
  rig::Rig rig;
  rig::Script script;
  sim::Pcf5001 chip;

  Session() {
    platform::install(&script, &rig.adapter, &rig.clock);
    rig.adapter.chips.push_back(&chip);
  }

  // Runs the programmer; true when it ended by itself, false when it asked for a key past the
  // end of the script.
  bool run() {
    try {
      p5001eedi();
      return true;
    } catch (const platform::KeysExhausted&) {
      return false;
    }
  }
  bool run(const std::vector<std::uint16_t>& keys) {
    script.keys(keys);
    return run();
  }

  std::string bits_shown(int array) const { return rig.text(25, 10 + array, 38); }
  std::string message() const { return rig.text(2, 15, 77); }
  bool screen_blank() const {
    for (int row = 1; row <= 25; ++row)
      if (rig.row(row) != std::string(80, ' ')) return false;
    return true;
  }
  void expect_cursor(int column, int row) const {
    EXPECT_EQ(rig.cursor_column(), column);
    EXPECT_EQ(rig.cursor_row(), row);
  }
};

class P5001Test : public ::testing::Test {
 protected:
  Session s;
};

TEST_F(P5001Test, StartScreen) {
  // Leftovers that the start must not show: bits in the arrays, a non-default text attribute.
  std::memset(rarray1, 1, 38);
  std::memset(rarray3, 1, 38);
  con_attr(0x1E);
  EXPECT_FALSE(s.run());

  std::vector<std::string> want(25, std::string(80, ' '));
  const std::string dh(77, '\xCD');
  want[0].replace(0, 79, '\xC9' + dh + '\xBB');
  want[24].replace(0, 79, '\xC8' + dh + '\xBC');
  for (std::size_t r = 1; r < 24; ++r) want[r][0] = want[r][78] = '\xBA';
  auto put = [&](int column, int row, const std::string& text) {
    want[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1),
                                                    text.size(), text);
  };
  put(25, 3, "- PCF5001 EEPROM PROGRAMMER -");
  put(16, 9, "         0         1         2         3");
  put(16, 10, "Bit    : 01234567890123456789012345678901234567");
  put(16, 11, "Array 1: " + zeros);
  put(16, 12, "Array 2: " + zeros);
  put(16, 13, "Array 3: " + zeros);
  put(16, 15, menu);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.rig.row(r), want[static_cast<std::size_t>(r - 1)]) << "row " << r;

  // No colour of its own: every cell in the attribute the console had.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.rig.cell(c, r).attr, 0x1E) << c << "," << r;
  s.expect_cursor(25, 11);
  for (const std::uint8_t* a : {rarray1, rarray2, rarray3}) EXPECT_EQ(bits_of(a), zeros);
}

TEST_F(P5001Test, StartResetsTheDecoderLinesAndLeavesTheEepromLines) {
  s.rig.adapter.data = 0x05;  // EEPROM reset high, SCL low, SDA high: whatever the port had
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.rig.adapter.data & 0x07, 0x05);
  // Decoder lines at rest: clock low, data_enable high, write_data high, mhz_enable low, p09 high,
  // p16 low.
  EXPECT_EQ(s.rig.adapter.data & 0xF8, sim::line_data_enable | sim::line_write_data | sim::line_p09);
  EXPECT_EQ(s.rig.adapter.control & sim::line_p16, 0);
}

TEST(P5001Keys, CursorMovesAndWraps) {
  const std::uint16_t up = key::up, down = key::down, left = key::left, right = key::right;
  struct Case {
    std::vector<std::uint16_t> keys;
    int xmode, ymode;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{right}, 1, 0},
      {{right, right, down}, 2, 1},
      {{left}, 37, 0},                 // from bit 0 to bit 37 of the same array
      {{left, right}, 0, 0},
      {std::vector<std::uint16_t>(38, right), 0, 0},  // from bit 37 back to bit 0, same array
      {{up}, 0, 2},                    // from array 1 to array 3
      {{down, down, down}, 0, 0},      // from array 3 to array 1
      {{down, down, left, up}, 37, 1},
      {{right, letter_a, bang, key::enter, key::pgdn, key::backspace}, 1, 0},  // no effect
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    Session t;
    EXPECT_FALSE(t.run(c.keys));
    EXPECT_EQ(xmode, c.xmode);
    EXPECT_EQ(ymode, c.ymode);
    t.expect_cursor(25 + c.xmode, 11 + c.ymode);
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(t.bits_shown(a), zeros);
    EXPECT_EQ(t.message(), message_line(menu));
  }
}

TEST(P5001Keys, BitKeys) {
  // Space toggles in place; 1 and 0, from the main keys or the keypad, set and step right.
  struct Case {
    std::vector<std::uint16_t> keys;
    std::string array1;  // bits of array 1 afterwards
    int xmode;
  };
  const Case cases[] = {
      {{key::space}, "1" + std::string(37, '0'), 0},
      {{key::space, key::space}, zeros, 0},
      {{one}, "1" + std::string(37, '0'), 1},
      {{keypad_one, keypad_one}, "11" + std::string(36, '0'), 2},
      {{one, one, key::left, zero}, "10" + std::string(36, '0'), 2},
      {{keypad_one, key::left, keypad_zero}, zeros, 1},
      {{key::left, one}, std::string(37, '0') + "1", 0},  // bit 37, then bit 0 of the same array
      {{key::left, key::space}, std::string(37, '0') + "1", 37},
      {{bang, letter_a, 0x0332}, zeros, 0},  // shifted 1, a letter, 2: no bit keys
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    Session t;
    EXPECT_FALSE(t.run(c.keys));
    EXPECT_EQ(bits_of(rarray1), c.array1);
    EXPECT_EQ(t.bits_shown(1), c.array1);
    EXPECT_EQ(t.bits_shown(2) + t.bits_shown(3), zeros + zeros);
    EXPECT_EQ(bits_of(rarray2) + bits_of(rarray3), zeros + zeros);
    EXPECT_EQ(xmode, c.xmode);
    EXPECT_EQ(ymode, 0);
    t.expect_cursor(25 + c.xmode, 11);
  }
}

TEST_F(P5001Test, BitKeysWorkOnTheRowOfTheCursor) {
  EXPECT_FALSE(s.run({key::down, one, keypad_one, zero, one, key::down, keypad_one, keypad_zero,
                      keypad_one, key::left, key::space}));
  EXPECT_EQ(s.bits_shown(1), zeros);
  EXPECT_EQ(s.bits_shown(2), "1101" + std::string(34, '0'));
  EXPECT_EQ(s.bits_shown(3), "00001" + std::string(33, '0'));
  EXPECT_EQ(bits_of(rarray1) + bits_of(rarray2) + bits_of(rarray3),
            s.bits_shown(1) + s.bits_shown(2) + s.bits_shown(3));
  s.expect_cursor(25 + 6, 13);
}

TEST_F(P5001Test, SpaceMakesAnyOtherValueOne) {
  // An entry holding 2 (put there behind the editor's back) becomes 1.
  s.script.keys({key::right}).then([] { rarray1[1] = 2; }).keys({key::space});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(rarray1[1], 1);
  EXPECT_EQ(s.rig.text(26, 11, 1), "1");
}

TEST(P5001Exit, QuestionAndAnswers) {
  struct Case {
    std::uint16_t answer;
    bool ends;
  };
  const Case cases[] = {{key::yes, true},   {y_lower, true},  {n_upper, false},
                        {key::enter, false}, {key::esc, false}, {one, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Session t;
    t.script.keys({key::right, key::down, key::esc}).then([&] {
      EXPECT_EQ(t.message(), message_line("Exit? (Y/N)"));
      t.expect_cursor(16 + 11, 15);  // behind the question
    });
    t.script.keys({c.answer});
    EXPECT_EQ(t.run(), c.ends);
    if (c.ends) {
      EXPECT_TRUE(t.screen_blank());
    } else {
      // Back to editing, the answer not used as a key, the cursor on its bit.
      EXPECT_EQ(t.message(), message_line(menu));
      EXPECT_EQ(work, workstate::choosing);
      EXPECT_EQ(bits_of(rarray1) + bits_of(rarray2), zeros + zeros);
      t.expect_cursor(26, 12);
    }
  }
}

TEST_F(P5001Test, WriteWithReadBackOk) {
  std::memset(s.chip.array, 1, sizeof s.chip.array);  // the decoder's old content
  const std::string a1 = "101" + std::string(35, '0');
  const std::string a2 = std::string(37, '0') + "1";
  const std::string a3 = "0111" + std::string(34, '0');
  s.script.keys({one, zero, one, key::down, key::left, key::left, key::left, key::left, one,
                 key::down, key::right, one, one, one, key::f1});
  s.script.then([&] {
    EXPECT_EQ(s.message(), message_line("Verifying...ok!"));
    s.expect_cursor(16 + 15, 15);
    EXPECT_EQ(bits_of(s.chip.array[0]), a1);
    EXPECT_EQ(bits_of(s.chip.array[1]), a2);
    EXPECT_EQ(bits_of(s.chip.array[2]), a3);
    EXPECT_EQ(bits_of(warray1) + bits_of(warray2) + bits_of(warray3), a1 + a2 + a3);
    EXPECT_EQ(bits_of(rarray1) + bits_of(rarray2) + bits_of(rarray3), a1 + a2 + a3);
    EXPECT_EQ(s.bits_shown(1) + s.bits_shown(2) + s.bits_shown(3), a1 + a2 + a3);
  });
  // The next key only brings back the menu line and the cursor to its bit (bit 4 of array 3).
  s.script.keys({key::right}).then([&] {
    EXPECT_EQ(s.message(), message_line(menu));
    EXPECT_EQ(xmode, 4);
    EXPECT_EQ(ymode, 2);
    s.expect_cursor(29, 13);
  });
  s.script.keys({key::right});
  EXPECT_FALSE(s.run());
  s.expect_cursor(30, 13);
}

TEST_F(P5001Test, WriteSendsEveryBitOfEveryArray) {
  std::vector<std::uint16_t> keys;
  std::string want[3];
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < 38; ++i) {
      const bool bit = (i * 5 + a * 3) % 7 < 3;
      keys.push_back(bit ? one : zero);
      want[a] += bit ? '1' : '0';
    }
    keys.push_back(key::down);
  }
  keys.push_back(key::f1);
  EXPECT_FALSE(s.run(keys));
  EXPECT_EQ(s.message(), message_line("Verifying...ok!"));
  for (int a = 0; a < 3; ++a) EXPECT_EQ(bits_of(s.chip.array[a]), want[a]) << a + 1;
}

TEST(P5001Write, FailKeepsTheScreenAndTheArraysInAgreement) {
  struct Case {
    const char* fault;
    void (*apply)(sim::Pcf5001&);
  };
  const Case cases[] = {
      {"decoder absent", [](sim::Pcf5001& c) { c.present = false; }},
      {"decoder without supply", [](sim::Pcf5001& c) { c.powered = false; }},
      {"programming pulse too short", [](sim::Pcf5001& c) { c.min_pulse_ns = 20000000; }},
  };
  const std::string a1 = "01" + std::string(36, '0');
  const std::string a2 = "001" + std::string(35, '0');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Session t;
    c.apply(t.chip);
    t.script.keys({key::right, one, key::down, one, key::f1}).then([&] {
      EXPECT_EQ(t.message(), message_line("Verifying...fail!"));
      t.expect_cursor(16 + 17, 15);
      EXPECT_EQ(t.bits_shown(1), a1);
      EXPECT_EQ(t.bits_shown(2), a2);
      // The arrays hold what the screen shows, not what was read back.
      EXPECT_EQ(bits_of(rarray1), a1);
      EXPECT_EQ(bits_of(rarray2), a2);
      EXPECT_EQ(bits_of(rarray3), zeros);
      t.chip = sim::Pcf5001{};  // the fault mended
    });
    // Esc only brings back the menu line; then a second F1 sends exactly the bits on the screen.
    t.script.keys({key::esc, key::f1});
    EXPECT_FALSE(t.run());
    EXPECT_EQ(t.message(), message_line("Verifying...ok!"));
    EXPECT_EQ(bits_of(t.chip.array[0]), a1);
    EXPECT_EQ(bits_of(t.chip.array[1]), a2);
    EXPECT_EQ(bits_of(t.chip.array[2]), zeros);
  }
}

TEST_F(P5001Test, ReadShowsTheDecoderAndPutsTheCursorHome) {
  const std::string a[3] = {"1" + std::string(36, '0') + "1",
                            std::string(19, '1') + std::string(19, '0'),
                            "01010101010101010101010101010101010101"};
  for (int n = 0; n < 3; ++n) set_bits(s.chip.array[n], a[n]);
  s.script.keys({key::right, key::right, key::down, key::space, key::f2}).then([&] {
    EXPECT_EQ(s.message(), message_line("Read from PCF5001...ok!"));
    for (int n = 0; n < 3; ++n) EXPECT_EQ(s.bits_shown(n + 1), a[n]) << n + 1;
    EXPECT_EQ(bits_of(rarray1) + bits_of(rarray2) + bits_of(rarray3), a[0] + a[1] + a[2]);
    EXPECT_EQ(xmode, 0);
    EXPECT_EQ(ymode, 0);
    s.expect_cursor(25, 11);
  });
  // The next key (here a bit key) only brings back the menu line; the cursor stays home.
  s.script.keys({one});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.message(), message_line(menu));
  EXPECT_EQ(bits_of(rarray1), a[0]);
  s.expect_cursor(25, 11);
}

TEST(P5001Power, NoPowerSendsNothingAndTheNextKeyReturnsToTheBitsAsTheyWere) {
  const std::string edited = "1" + zeros.substr(1);
  for (std::uint16_t command : {key::f1, key::f2}) {
    SCOPED_TRACE(command);
    Session t;
    std::memset(t.chip.array, 1, sizeof t.chip.array);
    t.rig.adapter.power = false;
    DataLog log;
    t.script.keys({one, command}).then([&] {
      EXPECT_EQ(t.message(), message_line("No power supply error!"));
      t.rig.adapter.watcher = &log;
    });
    // Whatever the next key is, it only brings back the menu: the bits and the cursor are as
    // the user left them.
    t.script.keys({one}).then([&] {
      t.rig.adapter.watcher = nullptr;
      EXPECT_EQ(work, workstate::choosing);
      EXPECT_EQ(t.message(), message_line(menu));
      EXPECT_EQ(t.bits_shown(1), edited);
      EXPECT_EQ(bits_of(rarray1), edited);
      t.expect_cursor(26, 11);
      EXPECT_TRUE(log.data.empty());  // the key sent nothing to the decoder
      t.rig.adapter.power = true;
    });
    // With the supply back, the same bits go out.
    t.script.keys({key::f1}).then([&] {
      EXPECT_EQ(t.message(), message_line("Verifying...ok!"));
      EXPECT_EQ(bits_of(t.chip.array[0]), edited);
    });
    EXPECT_FALSE(t.run());
  }
}

TEST_F(P5001Test, NeverTouchesTheEepromLinesNorTheSpeed) {
  s.rig.adapter.data = 0x02;  // SCL high, reset and SDA low
  DataLog log;
  s.rig.adapter.watcher = &log;
  EXPECT_TRUE(s.run({one, key::f1, key::right, key::f2, key::right, key::esc, key::yes}));
  ASSERT_FALSE(log.data.empty());
  for (std::uint8_t d : log.data) ASSERT_EQ(d & 0x07, 0x02);
  EXPECT_EQ(syncdelay, 0);
  EXPECT_EQ(platform::delay_stats().timer_irqs, 0u);
}

TEST(P5001Main, FirstArgumentChoosesThePersonality) {
  struct Case {
    std::vector<std::string> args;
    bool programmer;
  };
  const Case cases[] = {
      {{"k40eedi", "5001"}, true},
      {{"k40eedi", "5001", "more"}, true},
      {{"k40eedi"}, false},
      {{"k40eedi", "500"}, false},
      {{"k40eedi", "5001x"}, false},
      {{"k40eedi", "50010"}, false},
      {{"k40eedi", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    Session t;
    std::vector<std::string> words = c.args;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    bool programmer = false, editor = false;
    t.script.then([&] {
      programmer = t.rig.row(3).find("- PCF5001 EEPROM PROGRAMMER -") != std::string::npos;
      editor = t.rig.row(2).find("P.1 CAP CODE") != std::string::npos;
    });
    t.script.keys({key::esc, key::yes});
    EXPECT_EQ(k40::main(static_cast<int>(words.size()), argv.data()), 0);
    EXPECT_EQ(programmer, c.programmer);
    EXPECT_EQ(editor, !c.programmer);
    EXPECT_TRUE(t.screen_blank());
  }
}

}  // namespace
