/*
 * Compares the program's global state, the headless screen and the simulated pager with the rules
 * that hold while a key is awaited, and describes the first breach as text. The editor's check
 * goes from its own state to the configuration items and ends with the folders. That order
 * matters, because later steps use as indexes or digits values that earlier steps have bounded.
 * The write checks start from the message line: only the exact success text makes them compare the
 * pager with the buffers that were sent.
 */
#include "tests/support/invariants.h"

#include <cstdio>
#include <cstring>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "AT24C02/at24c02.h"
#include "P5001EED/p5001eed.h"
#include "PCF5001/pcf5001.h"
#include "console/platform.h"

namespace rig {

namespace {

constexpr int message_row = 24, message_column = 2;
constexpr int message_row5001 = 15, message_column5001 = 16;
// Screen positions count from 1, bits and arrays from 0: bit 5 of the third array is drawn at
// column 25 + 5 = 30, row 11 + 2 = 13.
constexpr int first_bit_column = 25, first_array_row = 11;
constexpr int max_slots = 100;
constexpr std::uint8_t last_file_position = sizeof filename - 2;  // the last byte stays zero

// Eight characters hold "0x", up to five digits and the NUL; snprintf cuts a longer value instead
// of running past the buffer.
std::string hex(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", v);
  return s;
}

// Characters the program draws: printable ASCII, and the frame's double and single lines.
bool shown_character(std::uint8_t c) {
  // A zero byte fails, so a cell cleared to 0 instead of to a blank is reported.
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xB0 && c <= 0xDF);
}

// The attributes of the editor's five colours, and the console's start attribute (which the
// array programmer keeps).
bool known_attribute(std::uint8_t a) {
  return a == 0x02 || a == 0x03 || a == 0x07 || a == 0x0E || a == 0x0C;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }
// Capitals only: "00FF" passes as a tone, "00ff" does not.
bool is_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); }
bool is_frequency(char c) { return is_digit(c) || c == ' ' || c == '.'; }

// `count` characters of the class, then the terminating NUL.
bool item_of(const char* item, int count, bool (*of_class)(char)) {
  // A NUL belongs to none of the classes used here, so a text that is too short ends the loop at
  // its terminator and nothing behind it is read.
  for (int i = 0; i < count; ++i)
    if (!of_class(item[i])) return false;
  return item[count] == '\0';
}

// The caller must have checked that these are digits. "063" gives 0, then 6, then 63.
int number(const char* digits, int count) {
  int v = 0;
  for (int i = 0; i < count; ++i) v = v * 10 + (digits[i] - '0');
  return v;
}

// The last cursor position of the typed field that `m` selects; 0 for a list field.
std::uint8_t last_digit(std::uint8_t m) {
  // Positions count from 0, so each value is one less than the number of characters: seven PN
  // digits end at 6. A typed field without a case here would be reported as soon as its cursor
  // left position 0.
  switch (m) {
    case field::pn:
      return 6;
    case field::folder_title:
      return 8;
    case field::folder_length:
      return 1;
    case field::hello_message:
      return 19;
    case field::message_tone_a:
    case field::message_tone_b:
    case field::message_tone_c:
    case field::message_tone_d:
    case field::power_on_tone:
    case field::low_cell_tone:
      return 3;
    case field::lcd_hold_time:
      return 2;
    case field::lcd_contrast_base:
      return 1;
    case field::channel_frequency:
      return 7;
    default:
      return 0;
  }
}

// A folder length: two digits, or ":0" for a folder of 100 slots decoded from a pager or file.
bool folder_length_text(const char* l) {
  return l[2] == '\0' && is_digit(l[1]) && (is_digit(l[0]) || (l[0] == ':' && l[1] == '0'));
}
// ':' follows '9' in ASCII and so counts as ten: ":0" gives 10 * 10 + 0 = 100, "16" gives 16. Only
// texts that folder_length_text accepts may come here.
int folder_slots(int k) { return (pubbox[k].length[0] - '0') * 10 + (pubbox[k].length[1] - '0'); }

std::string folder_fault() {
  for (int k = 0; k < layout::folder_count; ++k) {
    const Structpbox& p = pubbox[k];
    // The conditions are tried from top to bottom and the first that applies names the fault. The
    // test k > 0 keeps pubbox[k - 1] inside the array for the first folder.
    const char* fault =
        !item_of(p.title, layout::title_size, is_printable)   ? "title not 9 printable characters"
        : !folder_length_text(p.length)                       ? "length not two digits"
        : p.active > 1                                        ? "active neither 0 nor 1"
        : p.active == 0 && k > 0 && pubbox[k - 1].active != 0 ? "active behind an inactive folder"
                                                              : nullptr;
    if (fault != nullptr) return "folder " + std::to_string(k) + ": " + fault;
  }
  // While the second digit of a length is awaited the folders may not fit yet: they are brought
  // back into their limits when the length is complete or the cursor leaves it.
  if (mode == field::folder_length && digit == 1) return {};
  int total = 0;
  for (int k = 0; k < layout::folder_count; ++k) {
    // A length of 00 is a fault in an inactive folder too, although only active ones count towards
    // the total.
    if (folder_slots(k) == 0) return "folder " + std::to_string(k) + " has length 00";
    // The flag is inverted: 0 marks an active folder. Active lengths of 60 and 40 just reach the
    // limit of 100, and one slot more is a fault.
    if (pubbox[k].active == 0) total += folder_slots(k);
  }
  if (total > max_slots) return "the active folders hold " + std::to_string(total) + " slots";
  return {};
}

std::string config_fault() {
  for (int a = 0; a < 4; ++a) {
    const Structaddr& s = address[a];
    if (!item_of(s.pn, 7, is_digit))
      return "address " + std::to_string(a + 1) + ": PN not seven digits";
    for (std::uint8_t d : {s.disptypea, s.disptypeb, s.disptypec, s.disptyped})
      if (d == 2)
        return "address " + std::to_string(a + 1) + ": display type CHINESE, never offered";
  }
  // Every list value has its row in its table: no field shows the "?" of a foreign value.
  for (std::uint8_t m = 0; m < field::count; ++m) {
    // Page 1 fields exist once for each of the four addresses, page 2 fields once for each folder,
    // and the others once.
    const int subs = field::on_page1(m) ? 4 : field::on_page2(m) ? layout::folder_count : 1;
    for (int sub = 0; sub < subs; ++sub) {
      const Listfield f = listfield(m, static_cast<std::uint8_t>(sub));
      // A field without a list value has a null item and is skipped. Rows count from 0, so with 4
      // rows the value 3 passes and 4 is a fault.
      if (f.item != nullptr && *f.item >= f.rows)
        return "field " + std::to_string(m) + "/" + std::to_string(sub) + " holds " +
               std::to_string(*f.item) + ", beyond its " + std::to_string(f.rows) + " rows";
    }
  }
  if (!item_of(hellomsg, layout::hello_size, is_printable))
    return "hello message not 20 printable characters";
  for (const char* tone : {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone})
    if (!item_of(tone, 4, is_hex)) return std::string("tone '") + tone + "' not four hex digits";
  // The digit test comes first, and || stops there when it fails, so number() never sees another
  // character. Three digits could reach 999, hence the upper limit: "255" passes, "256" does not.
  if (!item_of(lcdholdtime, 3, is_digit) || number(lcdholdtime, 3) > 255)
    return std::string("LCD hold time '") + lcdholdtime + "' outside 000-255";
  if (!item_of(lcdcontbase, 2, is_digit) || number(lcdcontbase, 2) < 8 ||
      number(lcdcontbase, 2) > 63)
    return std::string("LCD contrast base '") + lcdcontbase + "' outside 08-63";
  if (!item_of(channelfreq, 8, is_frequency)) return "channel frequency of other characters";
  return folder_fault();
}

// An array keeps one bit in each byte, so the number of bits is also the number of bytes to
// compare.
bool same38(const std::uint8_t* a, const std::uint8_t* b) {
  return std::memcmp(a, b, layout::array_bits) == 0;
}

bool decoder_holds_warrays(const sim::Pager& pager) {
  return same38(pager.decoder.array[0], warray1) && same38(pager.decoder.array[1], warray2) &&
         same38(pager.decoder.array[2], warray3);
}

// The message line from `column` to the frame (column 78), without trailing blanks.
std::string message_at(int row, int column) {
  constexpr int last_column = 78;
  // Columns count from 1 and string positions from 0. From column 2 this takes 78 - 2 + 1 = 77
  // characters starting at position 1.
  std::string s = platform::screen().text(row).substr(
      static_cast<std::size_t>(column - 1), static_cast<std::size_t>(last_column - column + 1));
  // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the result is empty.
  return s.erase(s.find_last_not_of(' ') + 1);
}

}  // namespace

std::string screen_fault() {
  const platform::Screen& s = platform::screen();
  for (int r = 1; r <= platform::rows; ++r)
    for (int c = 1; c <= platform::columns; ++c) {
      const platform::Cell& cell = s.at(c, r);
      if (shown_character(cell.ch) && known_attribute(cell.attr)) continue;
      return "cell (" + std::to_string(c) + ", " + std::to_string(r) + ") holds the character " +
             hex(cell.ch) + " in the attribute " + hex(cell.attr);
    }
  if (s.cursor_column < 1 || s.cursor_column > platform::columns || s.cursor_row < 1 ||
      s.cursor_row > platform::rows)
    return "the cursor is at (" + std::to_string(s.cursor_column) + ", " +
           std::to_string(s.cursor_row) + ")";
  return {};
}

std::string editor_fault() {
  if (work != workstate::choosing && work != workstate::command)
    return "work is " + std::to_string(work);
  // The step is bounded only while a command runs; with a field being chosen, commode is not
  // looked at. The end step is accepted by name, apart from the range.
  if (work == workstate::command && commode > step::correct_save_answer && commode != step::end)
    return "commode is " + std::to_string(commode);
  if (mode >= field::count) return "mode is " + std::to_string(mode);
  // The last index of the same repetition that config_fault walks through: four addresses give 0
  // to 3. mode must already be in range here.
  const int last_sub = field::on_page1(mode) ? 3 : field::on_page2(mode) ? 15 : 0;
  if (submode > last_sub)
    return "submode " + std::to_string(submode) + " on field " + std::to_string(mode);
  if (digit > last_digit(mode))
    return "digit " + std::to_string(digit) + " outside field " + std::to_string(mode);
  if (modelr != 'L' && modelr != 'R') return "modelr is " + hex(modelr);
  if (filedigit > last_file_position) return "filedigit is " + std::to_string(filedigit);
  if (filename[last_file_position + 1] != '\0') return "the file name has no terminator";
  if (work == workstate::choosing) {
    // The text cursor stands on the selected field.
    platform::Screen& s = platform::screen();
    const int column = s.cursor_column, row = s.cursor_row;
    // Moves the cursor to where the selected field has it, for comparison with the position saved
    // above. That position is put back before the verdict, so the check does not shift the cursor
    // the program left. It relies on the range checks of mode, submode and digit above.
    locate();
    const bool there = s.cursor_column == column && s.cursor_row == row;
    s.cursor_column = column;
    s.cursor_row = row;
    if (!there)
      return "the cursor is not on field " + std::to_string(mode) + "/" + std::to_string(submode);
  }
  return config_fault();
}

std::string programmer_fault() {
  if (work != workstate::choosing && work != workstate::command)
    return "work is " + std::to_string(work);
  if (xmode >= layout::array_bits || ymode > 2)
    return "cursor on bit " + std::to_string(xmode) + " of row " + std::to_string(ymode);
  const std::uint8_t* const arrays[3] = {rarray1, rarray2, rarray3};
  const platform::Screen& s = platform::screen();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < layout::array_bits; ++x) {
      const std::uint8_t b = arrays[y][x];
      // The screen shows the bits only while the programmer runs; at its end it is clear.
      const bool shown =
          commode == step5001::end || s.at(first_bit_column + x, first_array_row + y).ch == '0' + b;
      // Both conditions are needed: a 2 drawn as '2' matches the screen but is no bit, and a 1
      // drawn as '0' is a bit shown wrongly.
      if (b <= 1 && shown) continue;
      return "bit " + std::to_string(x) + " of array " + std::to_string(y + 1) + " holds " +
             std::to_string(b) + (shown ? "" : " and is shown as another digit");
    }
  // Only choosing ties the cursor to a bit; during a command it may stand elsewhere on the screen.
  if (work == workstate::choosing &&
      (s.cursor_column != first_bit_column + xmode || s.cursor_row != first_array_row + ymode))
    return "the cursor is not on its bit";
  return {};
}

std::string editor_write_fault(const sim::Pager& pager, unsigned long long& writes_ok) {
  // The leading blank is part of the text, since message_at strips blanks only at the end. Any
  // other message, a failed write included, means there is nothing to compare.
  if (editor_message() != " Verifying...ok!") return {};
  // Counted before the comparison, so a write that turns out wrong is in the count as well.
  ++writes_ok;
  const sim::PagerMemory m = pager.memory();
  // The image does not have to begin at the start of the memory: the comparison begins file_image
  // bytes in and covers image_size bytes.
  if (std::memcmp(m.data() + layout::file_image, databufout, layout::image_size) != 0)
    return "\"ok!\" after a write, but the EEPROM does not hold the image sent";
  if (!decoder_holds_warrays(pager))
    return "\"ok!\" after a write, but the decoder does not hold the arrays sent";
  return {};
}

std::string programmer_write_fault(const sim::Pager& pager, unsigned long long& writes_ok) {
  if (programmer_message() != "Verifying...ok!") return {};
  ++writes_ok;
  if (decoder_holds_warrays(pager)) return {};
  // The decoder's protocol has no acknowledge: a decoder that does not answer reads as 0 bits,
  // so a write of nothing but 0 bits reads back as sent without it.
  const bool answers = pager.decoder.present && pager.decoder.powered && !pager.dropped_out();
  const std::uint8_t* const sent[3] = {warray1, warray2, warray3};
  // A single 1 bit in any of the three arrays makes this false.
  bool all_zero = true;
  for (const std::uint8_t* a : sent)
    for (int i = 0; i < layout::array_bits; ++i) all_zero = all_zero && a[i] == 0;
  // Both parts are needed. A decoder that answers must hold even an all-zero write, and a silent
  // one cannot have read back a 1 bit, so "ok!" would then be false.
  if (!answers && all_zero) return {};
  return "\"ok!\" after a write, but the decoder does not hold the arrays sent";
}

std::string editor_message() { return message_at(message_row, message_column); }
std::string programmer_message() { return message_at(message_row5001, message_column5001); }

}  // namespace rig
