// Field editing: what every typed field accepts and refuses, where the cursor goes after the
// last position, the hold time and contrast base limits, and the cycling of the list fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/edit.h"
#include "40VK/editor.h"
#include "app/program.h"
#include "console/console.h"
#include "tests/support/edit_script.h"

namespace {

using edit_test::ch;
using edit_test::EditorTest;
using edit_test::typed_attr;
using edit_test::list_attr;
namespace k = edit_test;

// The script is only queued here; run() plays it, and each then() step runs once the keys before
// it have been handled. Addresses stand 16 columns apart, so address 1 begins at 17 + 16 = 33.
TEST_F(EditorTest, SevenDigitsInAPnMoveToTheNextAddress) {
  script.text("1234567").then([this] {
    EXPECT_EQ(submode, 1);
    EXPECT_EQ(digit, 0);
    EXPECT_EQ(cursor_column(), 33);
    EXPECT_EQ(cursor_row(), 5);
  });
  script.text("76");
  run();
  EXPECT_STREQ(address[0].pn, "1234567");
  // Typing overwrites in place: "76" replaces the first two digits and the other five keep their
  // start values.
  EXPECT_STREQ(address[1].pn, "7604008");
  EXPECT_EQ(rig.text(17, 5, 23), "1234567         7604008");
  EXPECT_EQ(rig.cell(17, 5).attr, typed_attr);
  EXPECT_EQ(cursor_column(), 35);
}

// There are four addresses, so the one after number 3 is number 0, back at column 17 of the same
// row.
TEST_F(EditorTest, TheLastAddressWrapsToTheFirst) {
  script.text("0000008");
  run_from(field::pn, 3);
  EXPECT_STREQ(address[3].pn, "0000008");
  EXPECT_EQ(submode, 0);
  EXPECT_EQ(cursor_column(), 17);
  EXPECT_EQ(cursor_row(), 5);
}

TEST_F(EditorTest, NineCharactersInATitleMoveToTheNextFolderAndWrap) {
  // Lower case, a space and both '.' keys go into a title.
  script.text("ab").keys({key::space, k::dot, k::keypad_dot}).text("~Z!9").then([this] {
    // The ninth character was typed in folder 15, the last one, so the next folder is 0.
    EXPECT_EQ(submode, 0);
    EXPECT_EQ(cursor_column(), 17);
    EXPECT_EQ(cursor_row(), 5);
  });
  script.text("x");
  run_from(field::folder_title, 15);
  EXPECT_STREQ(pubbox[15].title, "ab ..~Z!9");
  // Only the first character of "Folder 00" is replaced; moving to a folder does not clear its
  // title.
  EXPECT_STREQ(pubbox[0].title, "xolder 00");
  // Folders stand four to a block, 16 columns and 5 rows apart. Folder 15 is the fourth of the
  // fourth block: column 17 + 3 * 16 = 65, row 5 + 3 * 5 = 20.
  EXPECT_EQ(rig.text(65, 20, 9), "ab ..~Z!9");
}

// Folder 7 ends the second block. Folder 8 begins the third, at column 17 and row 5 + 2 * 5 = 15.
TEST_F(EditorTest, NinthCharacterOfAMiddleFolderGoesToTheNextBlock) {
  script.text("Inbox 123");
  run_from(field::folder_title, 7);
  EXPECT_STREQ(pubbox[7].title, "Inbox 123");
  EXPECT_EQ(submode, 8);
  EXPECT_EQ(cursor_column(), 17);
  EXPECT_EQ(cursor_row(), 15);
}

// The text is exactly 20 characters long, counting its closing space. There is no next message to
// move to, so the position returns to 0 and the '.' that follows replaces the 'H'.
TEST_F(EditorTest, TheHelloMessageKeepsLowerCaseAndWrapsAfterTwentyCharacters) {
  script.text("Hello, pager world! ").then([this] {
    EXPECT_EQ(digit, 0);
    EXPECT_EQ(cursor_column(), 23);
  });
  script.keys({k::keypad_dot});
  run_from(field::hello_message);
  EXPECT_STREQ(hellomsg, ".ello, pager world! ");
}

// Typed letters may be of either case, but the field stores and shows capitals: "9aBf" becomes
// "9ABF". After the fourth digit the cursor returns to the start of the same tone and does not go
// on to the next one.
TEST_F(EditorTest, ToneFieldsTakeHexDigitsInUpperCase) {
  struct Tone {
    std::uint8_t mode;
    char* item;
    int column, row;
  };
  const Tone tones[] = {
      {field::message_tone_a, msgtonea, 23, 5}, {field::message_tone_c, msgtonec, 23, 6},
      {field::power_on_tone, powtone, 23, 7},   {field::message_tone_b, msgtoneb, 60, 5},
      {field::message_tone_d, msgtoned, 60, 6}, {field::low_cell_tone, lowcelltone, 60, 7}};
  // Queues all six fields and plays them in one run. The lambdas copy t because they run later,
  // after the loop has ended.
  for (const Tone& t : tones) {
    script.then([t] { edit_test::go_to(t.mode); }).text("9aBf").then([this, t] {
      EXPECT_STREQ(t.item, "9ABF") << int(t.mode);
      EXPECT_EQ(rig.text(t.column, t.row, 4), "9ABF") << int(t.mode);
      EXPECT_EQ(rig.cell(t.column, t.row).attr, typed_attr);
      EXPECT_EQ(cursor_column(), t.column) << "after the fourth digit";
    });
  }
  run();
}

// Keys a typed field refuses: nothing changes and the cursor stays where it was.
struct Refusal {
  std::uint8_t mode;
  // Full 16-bit key codes, with the character in the low byte: keypad 1 with NumLock is 0x4F31,
  // and 0x31 is '1'.
  std::vector<std::uint16_t> keys;
};

TEST_F(EditorTest, TypedFieldsRefuseEverythingElse) {
  // Keys that each field in the table below must refuse, whatever characters it accepts.
  const std::uint16_t controls[] = {key::backspace, key::enter, k::tab, k::home, k::del, k::f5,
                                    0x0000, 0x1C0A};
  // Each row adds the characters its own field refuses. The channel frequency takes the main '.'
  // but refuses the keypad one, and also 0x352E, whose low byte 0x2E is a '.' too: there the
  // character alone does not decide. Titles and the hello message refuse the listed codes from
  // 0x7F up.
  const Refusal refusals[] = {
      {field::pn, {ch('A'), ch('.'), key::space, k::keypad_dot, ch('-')}},
      {field::folder_length, {ch('A'), ch(' '), ch('.'), ch('+')}},
      {field::message_tone_a, {ch('g'), ch('G'), ch('Z'), key::space, ch('.'), ch('-')}},
      {field::lcd_hold_time, {ch('A'), key::space, ch('.')}},
      {field::lcd_contrast_base, {ch('A'), key::space, ch('.')}},
      {field::channel_frequency, {ch('A'), ch('e'), ch('-'), ch('/'), k::keypad_dot, ch(','), 0x352E}},
      {field::folder_title, {0x007F, 0x0080, 0x00FF}},
      {field::hello_message, {0x007F, 0x0080, 0x00FF}},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::uint16_t> all = r.keys;
    all.insert(all.end(), std::begin(controls), std::end(controls));
    for (std::uint16_t code : all) {
      // The whole state is set up again for each key, so a key wrongly accepted cannot spoil the
      // check of the next one.
      program_startvalues();
      initram();
      edit_test::go_to(r.mode, 1);
      // One position in, so that a refused key is seen not to move the cursor.
      digit = 1;
      // digit was written directly, so the screen cursor has to be brought in line with it before
      // its column is recorded.
      locate();
      char* item = typedfield(mode, submode);
      // Copies the text, because item points at the live field and would otherwise be compared
      // with itself.
      const std::string before = item;
      const int column = cursor_column(), row = cursor_row();
      const std::string shown = rig.row(row);
      keycode = code;
      // One pass of the editor by hand: setmode_ sorts the key and leaves work at editing when it
      // is meant for the field, then setconfig offers it to the field and must bring work back to
      // choosing, even when it is refused.
      setmode_();
      if (work == workstate::editing) setconfig();
      EXPECT_EQ(std::string(item), before) << "mode " << int(r.mode) << std::hex << " key " << code;
      EXPECT_EQ(rig.row(row), shown) << "mode " << int(r.mode) << std::hex << " key " << code;
      EXPECT_EQ(cursor_column(), column) << "mode " << int(r.mode) << std::hex << " key " << code;
      EXPECT_EQ(work, workstate::choosing);
    }
  }
}

// Seven characters are typed, "145. 52", so the eighth is still the '0' of the start value and the
// cursor stands on it at 60 + 7 = 67.
TEST_F(EditorTest, ChannelFrequencyTakesDigitsSpaceAndTheMainDot) {
  script.text("145").keys({k::dot, key::space, k::keypad_5}).text("2");
  run_from(field::channel_frequency);
  EXPECT_STREQ(channelfreq, "145. 520");
  EXPECT_EQ(rig.text(60, 16, 12), "145. 520 MHz");
  EXPECT_EQ(cursor_column(), 67);
}

// The eighth character leads back to the first position of the same field, so the '9' replaces the
// '1'.
TEST_F(EditorTest, EightCharactersInTheChannelFrequencyReturnToTheFirst) {
  script.text("12345678").then([this] { EXPECT_EQ(cursor_column(), 60); }).text("9");
  run_from(field::channel_frequency);
  EXPECT_STREQ(channelfreq, "92345678");
  EXPECT_EQ(mode, field::channel_frequency);
}

// The character in the key code counts, not the key it comes from. The remaining "04000" is the
// start value.
TEST_F(EditorTest, KeypadDigitsCountByTheirCharacter) {
  script.keys({k::keypad_5, 0x4F31});  // keypad 5 and 1 with NumLock
  run();
  EXPECT_STREQ(address[0].pn, "5104000");
}

struct HoldTimeCase {
  const char* keys;
  const char* value;
  // The position expected after the keys; 0 means that the entry is finished or was thrown away.
  std::uint8_t digit;
};

// The first digit sets the other two to zero, and the value is checked after each digit. "2" gives
// 200 and waits at position 1. "3" gives 300, above 255, so it becomes "000" at position 0 at
// once. "29" fails at 290, and "256" passes 200 and 250 before it fails.
TEST_F(EditorTest, HoldTimeStartsFromZeroAndThrowsAwayValuesAbove255) {
  const HoldTimeCase cases[] = {
      {"255", "255", 0}, {"256", "000", 0}, {"3", "000", 0},   {"29", "000", 0},
      {"2", "200", 1},   {"1", "100", 1},   {"042", "042", 0}, {"000", "000", 0},
      {"2552", "200", 1},  // a fourth digit starts a new entry
      {"199", "199", 0},
  };
  for (const HoldTimeCase& c : cases) {
    // The value of the case before is not cleared. go_to puts the cursor on the first position,
    // where the next digit starts a new entry and wipes the old one.
    script.then([] { edit_test::go_to(field::lcd_hold_time); }).text(c.keys).then([this, c] {
      EXPECT_STREQ(lcdholdtime, c.value) << c.keys;
      EXPECT_EQ(rig.text(23, 8, 8), std::string(c.value) + " sec,") << c.keys;
      EXPECT_EQ(digit, c.digit) << c.keys;
      EXPECT_EQ(cursor_column(), 23 + c.digit) << c.keys;
    });
  }
  run();
}

// The screen must follow each digit, not just the finished entry: 200 is shown first, then 260 is
// refused and zeros appear.
TEST_F(EditorTest, HoldTimeAbove255ShowsZerosAtOnce) {
  script.text("2").then([this] { EXPECT_EQ(rig.text(23, 8, 3), "200"); });
  script.text("6").then([this] { EXPECT_EQ(rig.text(23, 8, 3), "000"); });
  run_from(field::lcd_hold_time);
}

struct ContrastCase {
  // The value before the keys matters here, because the first digit keeps the old second one.
  const char* start;
  const char* keys;
  const char* value;
  std::uint8_t digit;
};

// Out of range values are cut to the nearest limit after each digit, and the cursor moves on
// regardless, unlike in the hold time. From "43", '7' makes 73, cut to 63, and '0' makes 03,
// raised to 08. From "09", '0' leaves 09, which is allowed. "69" first gives 63, then 69, cut to
// 63 again.
TEST_F(EditorTest, ContrastBaseStaysWithin08And63) {
  const ContrastCase cases[] = {
      {"43", "7", "63", 1}, {"43", "0", "08", 1}, {"43", "05", "08", 0},
      {"43", "5", "53", 1}, {"43", "59", "59", 0}, {"43", "69", "63", 0},
      {"43", "64", "63", 0}, {"43", "63", "63", 0}, {"43", "08", "08", 0},
      {"43", "1", "13", 1}, {"43", "10", "10", 0}, {"09", "0", "09", 1},
      {"43", "9", "63", 1}, {"43", "07", "08", 0},
  };
  for (const ContrastCase& c : cases) {
    script.then([c] {
      // Replaces the two digits and leaves the null behind them, which EXPECT_STREQ relies on.
      std::memcpy(lcdcontbase, c.start, 2);
      edit_test::go_to(field::lcd_contrast_base);
    });
    script.text(c.keys).then([this, c] {
      EXPECT_STREQ(lcdcontbase, c.value) << c.start << " then " << c.keys;
      EXPECT_EQ(rig.text(60, 11, 2), c.value) << c.start << " then " << c.keys;
      EXPECT_EQ(digit, c.digit) << c.start << " then " << c.keys;
      EXPECT_EQ(cursor_column(), 60 + c.digit) << c.start << " then " << c.keys;
    });
  }
  run();
}

// The correction waits for a complete entry. After '9' the length reads 91, with the old '1'
// behind it, and the 11 other active folders make 102 slots in all, yet nothing is switched off
// until the second digit arrives.
TEST_F(EditorTest, TwoLengthDigitsRunTheFolderCorrection) {
  script.text("9").then([] {
    EXPECT_STREQ(pubbox[0].length, "91");
    EXPECT_EQ(pubbox[11].active, 0) << "no correction after the first digit";
  });
  script.text("5");
  run_from(field::folder_length, 0);
  // 95 + 5 one-slot folders reach 100; folders 6 on become inactive.
  EXPECT_STREQ(pubbox[0].length, "95");
  // active holds 0 for a folder that is on and 1 for one that is off.
  EXPECT_EQ(pubbox[5].active, 0);
  EXPECT_EQ(pubbox[6].active, 1);
  EXPECT_EQ(rig.text(49, 12, 8), "INACTIVE");  // folder 6
  // A finished length keeps its folder and returns to its first digit, where a finished title goes
  // on to the next folder.
  EXPECT_EQ((std::pair<int, int>{mode, submode}), (std::pair<int, int>{field::folder_length, 0}));
  EXPECT_EQ(cursor_column(), 17);
  EXPECT_EQ(cursor_row(), 6);
}

// An active folder needs at least one slot, so the correction after the second digit raises 00 to
// 01. Folder 4 begins the second block, with its length in row 6 + 5 = 11.
TEST_F(EditorTest, ALengthOf00BecomesOneSlot) {
  script.text("00");
  run_from(field::folder_length, 4);
  EXPECT_STREQ(pubbox[4].length, "01");
  EXPECT_EQ(rig.text(17, 11, 2), "01");
}

// List fields: the item, and the row texts in the order the cycle shows them from row 0.
struct ListCase {
  std::uint8_t mode, submode;
  // Points at the live setting, which the script sets to 0 first and reads back after each key.
  std::uint8_t* item;
  // Trailing blanks are part of the text: a shorter item must cover the longer one shown before
  // it.
  std::vector<std::string> rows;
  int column, row;
};

// Each list gets as many keys as it has rows, so it is stepped through completely and has to end
// on row 0 again.
TEST_F(EditorTest, WhiteSpaceCyclesEveryListFieldThroughItsTable) {
  const std::vector<ListCase> lists = {
      {field::message_type, 2, &address[2].msgtype, {"PRIVATE", "PUBLIC "}, 49, 6},
      {field::active, 0, &address[0].pnenable, {"INACTIVE", "ACTIVE  "}, 17, 7},
      {field::disp_type_a, 1, &address[1].disptypea, {"NUM     ", "ALPHANUM", "TONE    "}, 33, 8},
      {field::disp_type_b, 3, &address[3].disptypeb, {"NUM     ", "ALPHANUM", "TONE    "}, 65, 9},
      {field::disp_type_c, 0, &address[0].disptypec, {"NUM     ", "ALPHANUM", "TONE    "}, 17, 10},
      {field::disp_type_d, 2, &address[2].disptyped, {"NUM     ", "ALPHANUM", "TONE    "}, 49, 11},
      {field::alert_time, 0, &alerttime, {"04", "08", "16", "32"}, 23, 9},
      {field::program_speed, 0, &syncdelay,
       {"High 1   ", "Speed 2  ", "Speed 3  ", "Speed 4  ", "Low 5    ", "Interrupt"}, 23, 10},
      {field::num_character_set, 0, &numchar, {"0-9,`NL'U`SP'-][", "0-9,ABCDE`SP'   "}, 23, 11},
      {field::character_set, 0, &charset,
       {"U.S.          ", "GERMANY       ", "SWISS         ", "FRANCE        ",
        "SWEDEN        ", "PORTUGAL      ", "SPAIN         ", "U.K.          ",
        "ITALY         ", "DENMARK/NORWAY", "RUSSIA        "},
       23, 12},
      {field::remind_alert, 0, &remindalt, {"DISABLE", "ENABLE "}, 23, 13},
      {field::urgent_call_type, 0, &urgcalltype, {"A      ", "B      ", "C      ", "D      ", "DISABLE"}, 23, 14},
      {field::date_format, 0, &dateformat, {"DD/MM/YY", "MM/DD/YY"}, 23, 15},
      {field::pub_call_number, 0, &pubcallno, {"VISIBLE  ", "INVISIBLE"}, 23, 16},
      {field::pub_folder_mode, 0, &pboxmode, {"CONTINUOUS   ", "DISCONTINUOUS"}, 23, 17},
      {field::msg_display_time, 0, &msgdisptime, {"04", "08", "16", "32"}, 60, 9},
      {field::low_cell_delay, 0, &lowcelldelay, {"00", "16"}, 60, 10},
      {field::baud_rate, 0, &baudrate, {"512 ", "1200"}, 60, 12},
      {field::auto_spacing, 0, &autospacing, {"DISABLE", "ENABLE "}, 60, 13},
      {field::repeat_call_check, 0, &repeatcall, {"CT INDEPENDENT", "CT DEPENDENT  ", "DISABLE       "}, 60, 14},
      {field::menu_language, 0, &menulan,
       {"ENGLISH   ", "GERMAN    ", "FRENCH    ", "SWEDISH   ", "DANISH    ", "NORWEGIAN ",
        "PORTUGUESE", "SPANISH   ", "ITALIAN   ", "FINNISH   ", "DUTCH     ", "RUSSIAN   "},
       60, 15},
  };
  // These keys must all step a list alike. They are used in turn, so a list of two rows sees two
  // of them, while the eleven character sets see all six.
  const std::uint16_t white[] = {key::space, key::enter, k::tab, 0x1C0A, 0x000B, 0x000C};
  for (const ListCase& l : lists) {
    script.then([l] {
      *l.item = 0;
      edit_test::go_to(l.mode, l.submode);
    });
    const std::size_t n = l.rows.size();
    for (std::size_t i = 1; i <= n; ++i) {
      // i and n are copied, since the step runs after both loops have finished.
      script.keys({white[i % 6]}).then([this, l, i, n] {
        // With the two baud rates, the first key leads to row 1, "1200", and the second to 2 % 2 =
        // 0, "512 ".
        const std::size_t want = i % n;
        // The stored value equals the row number except for TONE, which is 3: the cycle of a
        // display type runs 0, 1, 3, 0.
        const std::size_t value = l.rows[want] == "TONE    " ? 3 : want;
        EXPECT_EQ(*l.item, value) << "mode " << int(l.mode) << " after " << i;
        EXPECT_EQ(rig.text(l.column, l.row, static_cast<int>(l.rows[want].size())), l.rows[want])
            << "mode " << int(l.mode) << " after " << i;
        EXPECT_EQ(rig.cell(l.column, l.row).attr, list_attr) << "mode " << int(l.mode);
        EXPECT_EQ(cursor_column(), l.column) << "mode " << int(l.mode);
        EXPECT_EQ(cursor_row(), l.row) << "mode " << int(l.mode);
        EXPECT_EQ(platform::screen().attr, typed_attr) << "colour 1 is left set";
      });
    }
  }
  run();
}

// The baud rate starts at 1, shown as "1200", so an accepted key would be seen in the value and on
// the page.
TEST_F(EditorTest, ListFieldsRefuseDigitsAndLetters) {
  script.text("1A");
  run_from(field::baud_rate);
  EXPECT_EQ(baudrate, 1);
  EXPECT_EQ(rig.text(60, 12, 4), "1200");
}

// 11 is the last of the twelve languages, so the next step wraps to 0.
TEST_F(EditorTest, SpaceOnMenuLanguageRussianGivesEnglish) {
  script.then([] { menulan = 11; }).keys({key::space});
  run_from(field::menu_language);
  EXPECT_EQ(menulan, 0);
  EXPECT_EQ(rig.text(60, 15, 10), "ENGLISH   ");
}

// Cycling itself never stores a 2, but a loaded value may hold it. The next step must then be 3
// and not the 0 that follows a value outside the table.
TEST_F(EditorTest, DisplayTypeTwoFromAnImageGoesOnToTone) {
  script.then([] { address[0].disptypea = 2; }).keys({key::space});
  run_from(field::disp_type_a);
  EXPECT_EQ(address[0].disptypea, 3);
  EXPECT_EQ(rig.text(17, 8, 8), "TONE    ");
}

// A value without a row is shown as "?" and kept until a key is pressed; the key then sets 0
// instead of adding 1. The cases include the first value past the end, such as 11 for the
// character sets 0 to 10, and 255, the largest a byte can hold.
TEST_F(EditorTest, AValueBeyondItsTableComesBackToRowZero) {
  const struct {
    std::uint8_t mode;
    std::uint8_t* item;
    std::uint8_t value;
    const char* row0;
    int column, row;
  } cases[] = {
      {field::baud_rate, &baudrate, 7, "512 ", 60, 12},        {field::baud_rate, &baudrate, 255, "512 ", 60, 12},
      {field::disp_type_a, &address[0].disptypea, 4, "NUM     ", 17, 8},
      {field::character_set, &charset, 11, "U.S.          ", 23, 12},
      {field::menu_language, &menulan, 200, "ENGLISH   ", 60, 15},
  };
  for (const auto& c : cases) {
    // The bad value goes in before go_to, and the placeholder is checked before a key repairs it.
    script.then([c] {
      *c.item = c.value;
      edit_test::go_to(c.mode);
    });
    script.then([this, c] {
      EXPECT_EQ(rig.text(c.column, c.row, 1), "?") << int(c.mode) << " shows a placeholder";
    });
    script.keys({key::space}).then([this, c] {
      EXPECT_EQ(*c.item, 0) << int(c.mode) << " from " << int(c.value);
      EXPECT_EQ(rig.text(c.column, c.row, static_cast<int>(std::strlen(c.row0))), c.row0);
    });
  }
  run();
}

// The three small routines.
TEST(Routines, RorSmoddigStepsWithWrapAround) {
  // 'R' steps up and 'L' steps down within 0 to max, both ends included: 3 of 3 goes to 0 with
  // 'R', and 0 of 3 goes to 3 with 'L'. Another letter, even a small 'r', leaves the value alone.
  // With max 0 there is just one position, so the step ends where it began.
  const struct {
    std::uint8_t value, max;
    char lr;
    std::uint8_t result;
  } cases[] = {{0, 3, 'R', 1}, {3, 3, 'R', 0}, {0, 3, 'L', 3}, {2, 3, 'L', 1},
               {19, 19, 'R', 0}, {0, 19, 'L', 19}, {2, 3, 'X', 2}, {2, 3, 'r', 2},
               {0, 0, 'R', 0}, {41, 41, 'R', 0}};
  for (const auto& c : cases) {
    std::uint8_t v = c.value;
    ror_smoddig(&v, c.max, c.lr);
    EXPECT_EQ(v, c.result) << int(c.value) << " " << int(c.max) << " " << c.lr;
  }
}

TEST(Routines, ToggledataCyclesUpToItsLargestValue) {
  // Steps upwards only, and max is itself a valid value: 4 of 5 gives 5, then 5 of 5 gives 0.
  const struct {
    std::uint8_t value, max, result;
  } cases[] = {{0, 1, 1}, {1, 1, 0}, {4, 5, 5}, {5, 5, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    std::uint8_t v = c.value;
    toggledata(&v, c.max);
    EXPECT_EQ(v, c.result) << int(c.value) << " " << int(c.max);
  }
}

TEST_F(EditorTest, InputdigitStoresWritesAndAdvances) {
  // Positions 0 to 41 and a closing null, which must survive a character written at position 41.
  char name[43] = {};
  std::uint8_t pos = 41;
  con_goto(77, 24);
  color(3);
  keycode = ch('Q');
  // The third argument is the last position, not the length. The character goes to the given
  // address and to the screen at the cursor, then pos moves on: from 41 it wraps to 0, and from 3
  // below it goes to 4.
  inputdigit(&name[pos], &pos, 41);
  EXPECT_EQ(name[41], 'Q');
  EXPECT_EQ(name[42], '\0');
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(rig.cell(77, 24).ch, 'Q');
  // The attribute that color(3) selected; inputdigit writes in the current colour and chooses none
  // itself.
  EXPECT_EQ(rig.cell(77, 24).attr, 0x0E);
  pos = 3;
  keycode = ch('7');
  inputdigit(&name[pos], &pos, 41);
  EXPECT_EQ(name[3], '7');
  EXPECT_EQ(pos, 4);
}

}  // namespace
