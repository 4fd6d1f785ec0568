// The editor's screen: frame, page texts, values, field positions and the message line.
#include "40VK/screen.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "console/console.h"

namespace {

// Indexed by the colour constants of screen.h, so the entries must stay in the order of those
// numbers.
constexpr std::uint8_t attribute_of[5] = {0x02, 0x03, 0x07, 0x0E, 0x0C};
constexpr int message_row = 24;

// A separator of 79 characters from column 1: left end, 77 times the line, right end.
void separator(int row, char left, char line, char right) {
  // One byte each for the two ends, 77 for the line and one for the NUL; the result covers columns
  // 1 to 79, frame columns included.
  char s[80];
  s[0] = left;
  std::memset(s + 1, line, 77);
  s[78] = right;
  s[79] = '\0';
  text_at(1, row, s);
}

// The codes are the code page 437 tees and line of a double rule, so both ends join the double
// vertical edges that dispborder draws.
void double_separator(int row) {
  separator(row, static_cast<char>(0xCC), static_cast<char>(0xCD), static_cast<char>(0xB9));
}

// Here the tees join a single rule to the double frame edges.
void single_separator(int row) {
  separator(row, static_cast<char>(0xC7), static_cast<char>(0xC4), static_cast<char>(0xB6));
}

// Writes over the separator on row 23, so dispmenu has to draw that separator before it calls the
// page function.
void hint(int column, const char* text) {
  color(colour::hint);
  text_at(column, 23, text);
  color(colour::plain);
}

// The fixed texts of the pages, each written from column 3 of its row; the field labels are read
// from them (fieldlabel).
constexpr int text_column = 3;
constexpr int first_text_row = 4;

// Line i appears on row 4 + i, and fieldlabel turns a field's row back into this index. The order
// must therefore match the field numbers, and each colon must stay two columns before its value:
// index 12 here, for values from column 17.
const char* const page1_lines[] = {
    "Address     : [  1  ]         [  2  ]         [  3  ]         [  4  ]",
    "PN          :", "Message type:", "Active      :", "Disp. type A:",
    "Disp. type B:", "Disp. type C:", "Disp. type D:"};

// One block of four folders, five rows apart: its header, then these.
const char* const page2_lines[] = {"Title       :", "Length      :", "Active      :"};
// A header, three field lines and one empty row. fieldposition has the same 5 written out, so the
// two must change together.
constexpr int block_rows = 5;

// Values start at column 23 on the left and 60 on the right, which puts the colons at index 18 and
// 55. Moving either one breaks the alignment on screen and makes fieldlabel return an empty label.
const char* const page3_lines[] = {
    "Hello message     :",
    "Message tone A    :                  Message tone B    :",
    "Message tone C    :                  Message tone D    :",
    "Power on tone     :                  Low cell tone     :",
    "LCD hold time     : ___ sec, RANGE: 1-255 sec / 0: ALWAYS ON",
    "Alert time        : __ sec           Msg. display time : __ sec",
    "Program speed     :                  Low cell delay    : __ sec",
    "Num. character set:                  LCD contrast base :",
    "Character set     :                  Baud rate         :",
    "Remind alert      :                  Auto spacing      :",
    "Urgent call type  :                  Repeat call check :",
    "Date format       :                  Menu language     :",
    "Pub. call number  :                  Channel frequency : ________ MHz",
    "Pub. folder mode  :"};

// The line count comes from the array type, so a line added to a table is written without further
// change. The separator below the text has a fixed row, though, and must be moved by hand.
template <std::size_t N>
void write_lines(const char* const (&lines)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    text_at(text_column, first_text_row + static_cast<int>(i), lines[i]);
}

void page1() {
  hint(72, " PgDn ");
  text_at(3, 2, "P.1 CAP CODE");
  single_separator(12);
  write_lines(page1_lines);
}

void page2() {
  hint(67, " PgUp/PgDn ");
  text_at(3, 2, "P.2 PUBLIC FOLDER");
  static const char* const headers[] = {
      "Pub. folder : [   0   ]       [   1   ]       [   2   ]       [   3   ]",
      "Pub. folder : [   4   ]       [   5   ]       [   6   ]       [   7   ]",
      "Pub. folder : [   8   ]       [   9   ]       [  10   ]       [  11   ]",
      "Pub. folder : [  12   ]       [  13   ]       [  14   ]       [  15   ]"};
  // The last block has its header on row 19 and its fields on rows 20 to 22, directly above the
  // separator on row 23.
  for (int b = 0; b < 4; ++b) {
    const int row = first_text_row + block_rows * b;
    text_at(text_column, row, headers[b]);
    for (int i = 0; i < 3; ++i) text_at(text_column, row + 1 + i, page2_lines[i]);
  }
}

void page3() {
  hint(72, " PgUp ");
  text_at(3, 2, "P.3 OPTIONS");
  single_separator(18);
  write_lines(page3_lines);
}

// Writes the value of the field that mode and submode select at its position.
void write_value() {
  // Uses the global digit as well, so the caller sets it to 0 first; otherwise a typed value would
  // start too far right.
  locate();
  if (char* text = typedfield(mode, submode)) {
    color(colour::typed);
    con_write(text);
  } else {
    color(colour::list);
    writelistvalue(listfield(mode, submode));
  }
}

// Takes the row width and row count from the table's type, so they follow the table. The item is
// held by address: the entry refers to the live configuration value, not to a copy.
template <std::size_t Rows, std::size_t Width>
Listfield list(std::uint8_t& item, const char (&table)[Rows][Width]) {
  return Listfield{&item, &table[0][0], static_cast<std::uint8_t>(Width),
                   static_cast<std::uint8_t>(Rows)};
}

}  // namespace

void color(std::uint8_t colnum) {
  if (colnum < 5) con_attr(attribute_of[colnum]);
}

void dispborder(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // An empty or reversed rectangle draws nothing.
  if (x1 >= x2 || y1 >= y2) return;
  auto put = [](int column, int row, unsigned char ch) {
    con_goto(column, row);
    con_putc(static_cast<char>(ch));
  };
  for (int row : {static_cast<int>(y1), static_cast<int>(y2)})
    for (int x = x1; x <= x2; ++x) put(x, row, 0xCD);
  for (int column : {static_cast<int>(x1), static_cast<int>(x2)})
    for (int y = y1; y <= y2; ++y) put(column, y, 0xBA);
  // The corners come last because the horizontal and vertical edges have both written into these
  // four cells.
  put(x1, y1, 0xC9);
  put(x1, y2, 0xC8);
  put(x2, y1, 0xBB);
  put(x2, y2, 0xBC);
}

void dispmenu() {
  con_clear();
  color(colour::plain);
  dispborder(1, 1, 79, 25);
  // The separators follow the frame because their tees replace its vertical edge characters in
  // columns 1 and 79.
  double_separator(3);
  double_separator(23);
  text_at(24, 2, "- KAV40 ORBA(RUSSIAN) D2.0     -              RZNJQP4  ");
  if (field::on_page1(mode))
    page1();
  else if (field::on_page2(mode))
    page2();
  else
    page3();
  dispcommsg(msg::menu);
  color(colour::typed);
}

void dispconfig() {
  digit = 0;
  using namespace field;
  // The page is chosen once, before the loops, because they use the globals mode and submode as
  // counters: write_value and locate read the field from there. The caller's previous field is
  // lost.
  if (on_page1(mode)) {
    for (submode = 0; submode < 4; ++submode)
      for (mode = pn; mode <= disp_type_d; ++mode) write_value();
    mode = pn;
  } else if (on_page2(mode)) {
    for (submode = 0; submode < 16; ++submode)
      for (mode = folder_title; mode <= folder_active; ++mode) write_value();
    mode = folder_title;
  } else {
    submode = 0;
    // The loop leaves mode at count, which is no field, so it has to be set back before anything
    // uses it.
    for (mode = hello_message; mode < count; ++mode) write_value();
    mode = hello_message;
  }
  // After the loops on pages 1 and 2 submode stands at 4 or 16, one past the last address or
  // folder.
  submode = 0;
  digit = 0;
  color(colour::typed);
}

// Fields are laid out in rows: page 1 from row 5 (PN) in columns of 16 from column 17, page 2 in
// blocks of four folders five rows apart, page 3 in a left column at 23 from row 4 and a right
// column at 60 from row 5. Only typed fields move the cursor with `digit`.
void fieldposition(std::uint8_t fieldmode, std::uint8_t sub, std::uint8_t dig, int& column,
                   int& row) {
  using namespace field;
  if (on_page1(fieldmode)) {
    // For address 3 (sub 2) with dig 4 the PN cursor is at 17 + 32 + 4 = column 53.
    column = 17 + 16 * sub + (fieldmode == pn ? dig : 0);
    row = fieldmode + 5;
  } else if (on_page2(fieldmode)) {
    // Folder 6 is third in the second block: column 17 + 16 * 2 = 49, and its title row is 5 + 5 =
    // 10, below the header on row 9.
    column = 17 + 16 * (sub % 4) + (fieldmode == folder_active ? 0 : dig);
    row = fieldmode - 2 + 5 * (sub / 4);
  } else if (fieldmode < field::right) {
    // Typed fields come first in the left column, up to the LCD hold time; the list fields after
    // it ignore dig.
    column = 23 + (fieldmode <= lcd_hold_time ? dig : 0);
    row = fieldmode - 6;
  } else {
    const bool typed = fieldmode <= low_cell_tone || fieldmode == lcd_contrast_base ||
                       fieldmode == channel_frequency;
    column = 60 + (typed ? dig : 0);
    // The offset changes by one after the low cell tone on row 7, because the LCD hold time text
    // fills the whole of row 8. The right column goes on at row 9.
    row = fieldmode <= low_cell_tone ? fieldmode - 19 : fieldmode - 18;
  }
}

void locate() {
  int column = 0, row = 0;
  fieldposition(mode, submode, digit, column, row);
  con_goto(column, row);
}

// A label ends with the colon two columns before its value. It starts after the gap of two or
// more spaces that separates it from the field to its left, or at the start of the line.
void fieldlabel(std::uint8_t fieldmode, char* label, std::size_t size) {
  if (size == 0) return;
  // Set before the lookups, so that every early return below leaves an empty label.
  label[0] = '\0';
  int column = 0, row = 0;
  // Sub 0 gives the first address or the first folder block, whose labels serve the others too.
  fieldposition(fieldmode, 0, 0, column, row);
  const char* line = nullptr;
  if (field::on_page1(fieldmode))
    line = page1_lines[row - first_text_row];
  else if (field::on_page2(fieldmode))
    line = page2_lines[(row - first_text_row) % block_rows - 1];
  else if (fieldmode < field::count)
    line = page3_lines[row - first_text_row];
  if (line == nullptr) return;
  const int colon = column - 2 - text_column;  // index of the colon in the line
  // Without a colon exactly at this index the label stays empty, rather than being cut from the
  // wrong place.
  if (colon <= 0 || colon >= static_cast<int>(std::strlen(line)) || line[colon] != ':') return;
  // Steps back over the padding. For message tone B the colon is at index 55 and end stops at 51.
  int end = colon;
  while (end > 0 && line[end - 1] == ' ') --end;
  // A single space belongs to the label, two in a row end it: message tone B starts at index 37,
  // and the words of the label stay together.
  int start = end;
  while (start > 0 && !(line[start - 1] == ' ' && start > 1 && line[start - 2] == ' ')) --start;
  // A label too long for the buffer is cut, with one byte kept for the NUL.
  const auto n = std::min(static_cast<std::size_t>(end - start), size - 1);
  std::memcpy(label, line + start, n);
  label[n] = '\0';
}

const char* commsgtext(std::uint8_t commsg) {
  // Indexed by the msg constants, so a new message needs its constant and its text at the same
  // position.
  static const char* const texts[msg::data_error + 1] = {
      nullptr,
      nullptr,  // the menu line, written in pieces below
      " Exit? (Y/N)",
      " Read from pager...",
      " Write to pager...",
      " Verifying...",
      " Checksum error! Continue? (Y/N)",
      " Save config. to file.  Filename: ",
      " Saving to file... ",
      " File exist! Overwrite? (Y/N)",
      " Load file to config.   Filename: ",
      " Loading file... ",
      " Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)",
      " Same address error!  Please re-enter the address.",
      " No power supply error!",
      " Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!",
      " Pub. folder data is input incorrectly! Autocorrect & write to pager? (Y/N)",
      " Pub. folder data is input incorrectly! Autocorrect & save to file? (Y/N)",
      " Data error! Continue? (Y/N)",
  };
  return commsg <= msg::data_error ? texts[commsg] : nullptr;
}

void dispcommsg(std::uint8_t commsg) {
  // Keys and their actions alternate, which lets the loop below pick the hint colour for even
  // entries and the plain colour for odd ones.
  static const char* const menu[12] = {" [SP]",   " SELECT", "  [F1]", " WR PAGER",
                                       "  [F2]",  " RD PAGER", "  [F3]", " SAVE",
                                       "  [F4]",  " LOAD",   "  [ESC]", " EXIT"};
  color(colour::plain);
  // Blanked first, since a shorter message would leave the end of a longer one standing. A number
  // without a text leaves the line empty.
  blank_message_line(message_row);
  con_goto(2, message_row);
  if (commsg == msg::menu) {
    for (int i = 0; i < 12; ++i) {
      color(i % 2 == 0 ? colour::hint : colour::plain);
      con_write(menu[i]);
    }
  } else if (const char* text = commsgtext(commsg)) {
    con_write(text);
  }
  color(colour::typed);
  // Keys pressed before the message appeared are dropped, so that they cannot answer a question
  // the user has not yet seen.
  clr_con();
}

void text_at(int column, int row, const char* text) {
  con_goto(column, row);
  con_write(text);
}

void blank_message_line(int row) {
  char blank[78];
  std::memset(blank, ' ', 77);
  blank[77] = '\0';
  text_at(2, row, blank);
}

void clr_con() {
  while (kbd_ready()) kbd_read();
}

Listfield listfield(std::uint8_t fieldmode, std::uint8_t sub) {
  // The masks keep both indexes inside 4 addresses and 16 folders for any sub; on page 3 neither
  // reference is used.
  Structaddr& a = address[sub & 3];
  Structpbox& p = pubbox[sub & 15];
  switch (fieldmode) {
    case field::message_type: return list(a.msgtype, text_msgtype);
    case field::active: return list(a.pnenable, text_pnenable);
    case field::disp_type_a: return list(a.disptypea, text_disptype);
    case field::disp_type_b: return list(a.disptypeb, text_disptype);
    case field::disp_type_c: return list(a.disptypec, text_disptype);
    case field::disp_type_d: return list(a.disptyped, text_disptype);
    case field::folder_active: return list(p.active, text_pboxactive);
    case field::alert_time: return list(alerttime, text_481632);
    case field::program_speed: return list(syncdelay, text_syncdelay);
    case field::num_character_set: return list(numchar, text_numchar);
    case field::character_set: return list(charset, text_charset);
    case field::remind_alert: return list(remindalt, text_remindalt);
    case field::urgent_call_type: return list(urgcalltype, text_urgcalltype);
    case field::date_format: return list(dateformat, text_dateformat);
    case field::pub_call_number: return list(pubcallno, text_pubcallno);
    case field::pub_folder_mode: return list(pboxmode, text_pboxmode);
    case field::msg_display_time: return list(msgdisptime, text_481632);
    case field::low_cell_delay: return list(lowcelldelay, text_lowcelldelay);
    case field::baud_rate: return list(baudrate, text_baudrate);
    case field::auto_spacing: return list(autospacing, text_autospacing);
    case field::repeat_call_check: return list(repeatcall, text_repeatcall);
    case field::menu_language: return list(menulan, text_menulan);
    // The null item tells callers that the field is not a list; writelistvalue then writes
    // nothing.
    default: return Listfield{nullptr, nullptr, 0, 0};
  }
}

namespace {

// A typed item with its characters, the terminating NUL not counted.
struct Typed {
  char* item;
  std::uint8_t width;
};

// The width is the array size less its NUL, so it follows the declaration of the item.
template <std::size_t N>
Typed typed_item(char (&item)[N]) {
  return Typed{item, static_cast<std::uint8_t>(N - 1)};
}

// Both typedfield and typedwidth read this one table, so an item and its width cannot disagree. A
// typed field added here must stay out of listfield, as write_value asks typedfield first.
Typed typed(std::uint8_t fieldmode, std::uint8_t sub) {
  switch (fieldmode) {
    case field::pn: return typed_item(address[sub & 3].pn);
    case field::folder_title: return typed_item(pubbox[sub & 15].title);
    case field::folder_length: return typed_item(pubbox[sub & 15].length);
    case field::hello_message: return typed_item(hellomsg);
    case field::message_tone_a: return typed_item(msgtonea);
    case field::message_tone_c: return typed_item(msgtonec);
    case field::power_on_tone: return typed_item(powtone);
    case field::lcd_hold_time: return typed_item(lcdholdtime);
    case field::message_tone_b: return typed_item(msgtoneb);
    case field::message_tone_d: return typed_item(msgtoned);
    case field::low_cell_tone: return typed_item(lowcelltone);
    case field::lcd_contrast_base: return typed_item(lcdcontbase);
    case field::channel_frequency: return typed_item(channelfreq);
    default: return Typed{nullptr, 0};
  }
}

}  // namespace

char* typedfield(std::uint8_t fieldmode, std::uint8_t sub) { return typed(fieldmode, sub).item; }

// Sub 0 will do, because the elements of an array share one type and so one width.
std::uint8_t typedwidth(std::uint8_t fieldmode) { return typed(fieldmode, 0).width; }

void writelistvalue(const Listfield& f) {
  if (f.item == nullptr) return;
  if (*f.item < f.rows) {
    // Rows lie one after another, each with its NUL: with a width of 9, value 2 starts at byte 18.
    con_write(f.table + *f.item * f.width);
    return;
  }
  // A value that no row of the table names: a placeholder as wide as the rows.
  char placeholder[20];
  // Fills all but the NUL, so the placeholder covers an older value of full width. The buffer sets
  // the limit for tables: a width of at most 20, NUL included.
  std::memset(placeholder, ' ', f.width - 1u);
  placeholder[0] = '?';
  placeholder[f.width - 1] = '\0';
  con_write(placeholder);
}
