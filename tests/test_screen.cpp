// The editor's screen: the first page cell by cell, field positions, the value walk of
// dispconfig, the message line and the frame routine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/k40eedi.h"
#include "40VK/screen.h"
#include "tests/support/messages.h"
#include "tests/support/rig.h"

namespace {

using rig::RigTest;

// These are the attributes color() sets for its numbers 0, 1, 2 and 4, as the last test checks.
// Values picked from a list stand in the first, typed values in the second.
constexpr std::uint8_t list_attr = 0x02, typed_attr = 0x03, grey = 0x07, red = 0x0C;

// The expected screen, built from the layout tables: characters and attributes.
struct Expected {
  std::uint8_t ch[25][80];
  std::uint8_t attr[25][80];
  // Starts from a blank light grey screen, so a cell that no put() touches is still compared, and
  // a stray character or colour there fails the test.
  Expected() {
    std::memset(ch, ' ', sizeof ch);
    std::memset(attr, grey, sizeof attr);
  }
  // Column and row count from 1, as in rig.cell(), while the arrays count from 0: put(24, 2, ...)
  // starts at ch[1][23]. A later put() replaces an earlier one, and the text must fit on its row
  // because nothing here wraps or cuts it.
  void put(int column, int row, const std::string& text, std::uint8_t a) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      ch[row - 1][column - 1 + static_cast<int>(i)] = static_cast<std::uint8_t>(text[i]);
      attr[row - 1][column - 1 + static_cast<int>(i)] = a;
    }
  }
};

// n must not be negative, since the cast to size_t would turn it into a huge length.
std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Builds the page in layers: frame, rules, labels, values, then the message line. The order
// matters where they overlap, as with " PgDn " lying on the lower rule.
Expected first_page() {
  Expected e;
  const char dh = '\xCD', dv = '\xBA';
  // One corner, 77 line characters and one corner make 79 columns, so the frame ends in column 79
  // and column 80 stays blank.
  e.put(1, 1, '\xC9' + repeat(dh, 77) + '\xBB', grey);
  e.put(1, 25, '\xC8' + repeat(dh, 77) + '\xBC', grey);
  for (int r = 2; r <= 24; ++r) {
    e.put(1, r, std::string(1, dv), grey);
    e.put(79, r, std::string(1, dv), grey);
  }
  // The rules have to follow the loop above, because their junction characters replace the plain
  // side pieces it put in columns 1 and 79 of these rows.
  e.put(1, 3, '\xCC' + repeat(dh, 77) + '\xB9', grey);
  e.put(1, 23, '\xCC' + repeat(dh, 77) + '\xB9', grey);
  e.put(1, 12, '\xC7' + repeat('\xC4', 77) + '\xB6', grey);
  e.put(24, 2, "- KAV40 ORBA(RUSSIAN) D2.0     -              RZNJQP4  ", grey);
  e.put(72, 23, " PgDn ", red);
  e.put(3, 2, "P.1 CAP CODE", grey);
  e.put(3, 4, "Address     : [  1  ]         [  2  ]         [  3  ]         [  4  ]", grey);
  const char* labels[] = {"PN          :", "Message type:", "Active      :", "Disp. type A:",
                          "Disp. type B:", "Disp. type C:", "Disp. type D:"};
  for (int i = 0; i < 7; ++i) e.put(3, 5 + i, labels[i], grey);
  const char* pns[] = {"2004000", "2004008", "2004016", "2004024"};
  for (int a = 0; a < 4; ++a) {
    // The four addresses stand 16 columns apart, at 17, 33, 49 and 65.
    const int col = 17 + 16 * a;
    e.put(col, 5, pns[a], typed_attr);
    // "PUBLIC " is padded to the seven characters of "PRIVATE", and "ACTIVE  " below to the eight
    // of "INACTIVE".
    e.put(col, 6, a == 0 ? "PRIVATE" : "PUBLIC ", list_attr);
    e.put(col, 7, "ACTIVE  ", list_attr);
    for (int r = 8; r <= 11; ++r) e.put(col, r, "ALPHANUM", list_attr);
  }
  // The message line: 77 blanks in light grey, then the menu line in its two colours.
  e.put(2, 24, repeat(' ', 77), grey);
  // The pieces adjoin without gaps: " [SP]" fills columns 2 to 6, " SELECT" starts at 7 and runs
  // to 13, and so on to " EXIT", which ends in column 77. Column 78 keeps its blank from the line
  // above.
  const struct { int column; const char* text; std::uint8_t a; } menu[] = {
      {2, " [SP]", red},    {7, " SELECT", grey},    {14, "  [F1]", red}, {20, " WR PAGER", grey},
      {29, "  [F2]", red},  {35, " RD PAGER", grey}, {44, "  [F3]", red}, {50, " SAVE", grey},
      {55, "  [F4]", red},  {61, " LOAD", grey},     {66, "  [ESC]", red}, {73, " EXIT", grey}};
  for (const auto& m : menu) e.put(m.column, 24, m.text, m.a);
  return e;
}

// Runs the editor until it waits for its first key.
void start_editor() { EXPECT_THROW(k40eedi(), platform::KeysExhausted); }

// With no key queued, the editor draws its page and throws at its first wait, which leaves the
// finished screen to be compared. ASSERT stops at the first wrong cell, so a shifted page doesn't
// report up to 2000 of them.
TEST_F(RigTest, FirstScreenMatchesTheLayoutCellByCell) {
  start_editor();
  const Expected e = first_page();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const auto& cell = rig.cell(c, r);
      ASSERT_EQ(cell.ch, e.ch[r - 1][c - 1]) << "character at column " << c << ", row " << r;
      ASSERT_EQ(cell.attr, e.attr[r - 1][c - 1]) << "attribute at column " << c << ", row " << r;
    }
  EXPECT_EQ(rig.cursor_column(), 17);
  EXPECT_EQ(rig.cursor_row(), 5);
  EXPECT_EQ(platform::screen().attr, typed_attr);  // the values leave colour 1
}

// Here k40eedi() must return by itself: if it asked for one more key, KeysExhausted would escape
// and fail the test.
TEST_F(RigTest, EscThenYesEndsWithAClearedScreen) {
  rig.press({key::esc});
  rig.type("y");
  k40eedi();
  EXPECT_EQ(commode, step::end);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(platform::screen().attr, grey);  // the program leaves ordinary colours
}

TEST_F(RigTest, EscThenAnotherKeyReturnsToFieldSelection) {
  rig.press({key::esc});
  rig.type("n");
  start_editor();
  EXPECT_EQ(work, workstate::choosing);
  EXPECT_EQ(rig.text(2, 24, 5), " [SP]");
  EXPECT_EQ(rig.cursor_column(), 17);
  EXPECT_EQ(rig.cursor_row(), 5);
}

// Only Esc is queued, so the editor stops while waiting for the answer, and the question has to be
// on the screen by then. Its text takes 12 columns and the 65 blanks fill the rest of the 77.
TEST_F(RigTest, EscShowsTheExitQuestionAtOnce) {
  rig.press({key::esc});
  start_editor();
  EXPECT_EQ(rig.text(2, 24, 77), rig::shown(msg::exit_question) + repeat(' ', 65));
  EXPECT_EQ(work, workstate::command);
  EXPECT_EQ(commode, step::exit_answer);
}

// The first three members are the editor's globals that name a field and a place in it; the last
// two are the expected cursor position, counted from 1.
struct LocateCase {
  std::uint8_t mode, submode, digit;
  int column, row;
};

TEST(Locate, PutsTheCursorOnEveryKindOfField) {
  // In a typed field the digit moves the cursor: pn with submode 3 and digit 6 gives 17 + 3 * 16 +
  // 6 = 71. In a list field it doesn't: disp_type_d with submode 3 and digit 4 stays at 17 + 48 =
  // 65. Folders stand four to a row in blocks of five lines, so the title of folder 12 is in row
  // 20 and folder 6 has its length in row 11, at column 49 plus the digit.
  const LocateCase cases[] = {
      {field::pn, 0, 0, 17, 5},  {field::pn, 3, 6, 71, 5},   {field::message_type, 1, 0, 33, 6},   {field::disp_type_d, 3, 4, 65, 11},
      {field::folder_title, 0, 8, 25, 5},  {field::folder_length, 6, 1, 50, 11},  {field::folder_active, 15, 0, 65, 22}, {field::folder_title, 12, 0, 17, 20},
      {field::hello_message, 0, 19, 42, 4}, {field::lcd_hold_time, 0, 2, 25, 8}, {field::alert_time, 0, 3, 23, 9},  {field::pub_folder_mode, 0, 5, 23, 17},
      {field::message_tone_b, 0, 3, 63, 5}, {field::low_cell_tone, 0, 0, 60, 7},  {field::msg_display_time, 0, 1, 60, 9},  {field::low_cell_delay, 0, 1, 60, 10},
      {field::lcd_contrast_base, 0, 1, 61, 11}, {field::menu_language, 0, 2, 60, 15}, {field::channel_frequency, 0, 7, 67, 16},
  };
  rig::Rig r;
  for (const auto& c : cases) {
    mode = c.mode;
    submode = c.submode;
    digit = c.digit;
    locate();
    EXPECT_EQ(r.cursor_column(), c.column) << "mode " << int(c.mode) << " submode " << int(c.submode);
    EXPECT_EQ(r.cursor_row(), c.row) << "mode " << int(c.mode) << " submode " << int(c.submode);
  }
}

// dispconfig() moves through the page using the globals mode, submode and digit themselves, so a
// caller loses its field and must set it again before each call. The cases enter each of the three
// pages away from its first position.
TEST_F(RigTest, DispconfigLeavesTheFirstFieldOfThePage) {
  const struct { std::uint8_t mode, submode, digit, first; } cases[] = {
      {field::disp_type_c, 3, 4, field::pn}, {field::folder_active, 13, 1, field::folder_title}, {field::channel_frequency, 0, 7, field::hello_message}, {field::hello_message, 2, 3, field::hello_message}};
  initram();
  for (const auto& c : cases) {
    mode = c.mode;
    submode = c.submode;
    digit = c.digit;
    dispconfig();
    EXPECT_EQ(mode, c.first);
    EXPECT_EQ(submode, 0);
    EXPECT_EQ(digit, 0);
    EXPECT_EQ(platform::screen().attr, typed_attr);
  }
}

TEST_F(RigTest, PageTwoAndThreeValuesStandWhereTheirFieldsAre) {
  initram();
  // mode selects the page that dispmenu() and dispconfig() draw. Starting from folder 13 must
  // still show all the folders, from 00 to 15.
  mode = field::folder_active;
  submode = 13;
  dispmenu();
  dispconfig();
  EXPECT_EQ(rig.text(17, 5, 9), "Folder 00");
  EXPECT_EQ(rig.text(65, 20, 9), "Folder 15");
  EXPECT_EQ(rig.text(33, 21, 2), "01");
  EXPECT_EQ(rig.text(49, 17, 8), "ACTIVE  ");  // folder 10
  EXPECT_EQ(rig.text(17, 22, 8), "INACTIVE");  // folder 12
  EXPECT_EQ(rig.text(67, 23, 11), " PgUp/PgDn ");

  // dispconfig() left mode on the second page's first field, so it's set again to reach the third
  // page.
  mode = field::hello_message;
  dispmenu();
  dispconfig();
  EXPECT_EQ(rig.text(23, 4, 20), "  - KAV ORBA40TX -  ");
  EXPECT_EQ(rig.text(3, 16, 69), "Pub. call number  : VISIBLE          Channel frequency : 00000000 MHz");
  EXPECT_EQ(rig.text(23, 8, 40), "005 sec, RANGE: 1-255 sec / 0: ALWAYS ON");
  EXPECT_EQ(rig.text(60, 9, 6), "32 sec");
  EXPECT_EQ(rig.text(23, 10, 9), "Speed 3  ");
  EXPECT_EQ(rig.text(23, 11, 16), "0-9,`NL'U`SP'-][");
  EXPECT_EQ(rig.cell(60, 16).attr, typed_attr);
  EXPECT_EQ(rig.cell(23, 12).attr, list_attr);
}

// An index past the end of a list must not pick up other text. The "?" is padded to the field's
// width, 4 and 10 columns here, so it also covers whatever value stood there before.
TEST_F(RigTest, ListValueBeyondItsTableShowsAPlaceholderOfItsWidth) {
  initram();
  baudrate = 7;
  menulan = 200;
  mode = field::hello_message;
  dispmenu();
  dispconfig();
  EXPECT_EQ(rig.text(60, 12, 4), "?   ");
  EXPECT_EQ(rig.text(60, 15, 10), "?         ");
}

TEST_F(RigTest, AShortMessageAfterALongOneLeavesNothingOfIt) {
  dispcommsg(msg::address_input_error);
  EXPECT_EQ(rig.cursor_column(), 77);  // the longest messages end in column 76
  dispcommsg(msg::exit_question);
  EXPECT_EQ(rig.text(2, 24, 77), rig::shown(msg::exit_question) + repeat(' ', 65));
  EXPECT_EQ(rig.cell(2, 24).attr, grey);
  EXPECT_EQ(rig.cursor_column(), 14);
  EXPECT_EQ(rig.cursor_row(), 24);
  // The message itself is light grey, but the current attribute is left at the typed colour for
  // the answer that follows.
  EXPECT_EQ(platform::screen().attr, typed_attr);
}

// The one place where the tests hold the messages' texts; every other test names them (msg::).
TEST(Messages, EveryMessageReadsAsTheEditorSaysIt) {
  // The leading blank belongs to each text: the line starts in column 2, so the first letter
  // stands in column 3. The blank after "Filename: " likewise keeps the cursor, which stops right
  // behind the text, clear of the colon.
  const struct {
    std::uint8_t m;
    const char* text;
  } cases[] = {
      {msg::exit_question, " Exit? (Y/N)"},
      {msg::read_from_pager, " Read from pager..."},
      {msg::write_to_pager, " Write to pager..."},
      {msg::verifying, " Verifying..."},
      {msg::checksum_error, " Checksum error! Continue? (Y/N)"},
      {msg::save_filename, " Save config. to file.  Filename: "},
      {msg::saving, " Saving to file... "},
      {msg::file_exists, " File exist! Overwrite? (Y/N)"},
      {msg::load_filename, " Load file to config.   Filename: "},
      {msg::loading, " Loading file... "},
      {msg::address_input_error,
       " Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)"},
      {msg::same_address, " Same address error!  Please re-enter the address."},
      {msg::no_power, " No power supply error!"},
      {msg::frames_differ, " Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!"},
      {msg::correct_and_write,
       " Pub. folder data is input incorrectly! Autocorrect & write to pager? (Y/N)"},
      {msg::correct_and_save,
       " Pub. folder data is input incorrectly! Autocorrect & save to file? (Y/N)"},
      {msg::data_error, " Data error! Continue? (Y/N)"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(commsgtext(c.m), nullptr) << int(c.m);
    EXPECT_STREQ(commsgtext(c.m), c.text) << int(c.m);
  }
}

TEST_F(RigTest, MessageNumbersOutsideTheTableBlankTheLine) {
  // A real message goes first so that number 0 has something to blank. The cursor then stands in
  // column 2, as after an empty text.
  dispcommsg(msg::write_to_pager);
  for (int n : {0, 19, 255}) {
    dispcommsg(static_cast<std::uint8_t>(n));
    EXPECT_EQ(rig.text(2, 24, 77), repeat(' ', 77)) << "message " << int(n);
    EXPECT_EQ(rig.cursor_column(), 2);
  }
}

TEST_F(RigTest, EveryMessageEmptiesTheKeyboardBuffer) {
  // These keys go straight into typeahead and so count as already typed, while rig.type() below
  // only queues one for later.
  for (char c : std::string("abc")) rig.keys.typeahead.push_back(platform::ascii_key(c));
  rig.type("d");
  dispcommsg(msg::read_from_pager);
  EXPECT_TRUE(rig.keys.typeahead.empty());
  EXPECT_EQ(rig.keys.queue.size(), 1u);  // a key not yet typed is not in the buffer
}

TEST_F(RigTest, DispborderDrawsNothingForADegenerateFrame) {
  // In turn: equal columns, equal rows, columns reversed, rows reversed. A frame needs x1 < x2 and
  // y1 < y2.
  const struct { std::int16_t x1, y1, x2, y2; } cases[] = {
      {5, 5, 5, 10}, {5, 5, 10, 5}, {10, 5, 5, 10}, {5, 10, 10, 5}};
  for (const auto& c : cases) dispborder(c.x1, c.y1, c.x2, c.y2);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), repeat(' ', 80)) << "row " << r;
}

TEST_F(RigTest, DispborderDrawsCornersOverTheEdges) {
  color(4);
  dispborder(3, 2, 6, 4);
  EXPECT_EQ(rig.text(3, 2, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(rig.text(3, 3, 4), "\xBA  \xBA");
  EXPECT_EQ(rig.text(3, 4, 4), "\xC8\xCD\xCD\xBC");
  EXPECT_EQ(rig.cell(3, 2).attr, red);  // drawn in the current attribute
  // The cells just left of the top corner and just right of the bottom one must stay blank.
  EXPECT_EQ(rig.text(2, 2, 1), " ");
  EXPECT_EQ(rig.text(7, 4, 1), " ");
}

TEST_F(RigTest, ColourNumbersSetTheirAttributes) {
  const std::uint8_t expected[5] = {0x02, 0x03, 0x07, 0x0E, 0x0C};
  for (std::uint8_t n = 0; n < 5; ++n) {
    color(n);
    EXPECT_EQ(platform::screen().attr, expected[n]);
  }
  // The loop ended on colour 4, so an ignored number leaves 0x0C in place.
  color(5);
  EXPECT_EQ(platform::screen().attr, 0x0C);  // other numbers change nothing
}

}  // namespace
