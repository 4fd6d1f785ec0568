// Field selection (the cursor, page and command keys) and field editing (one key applied to the
// selected field) on the three pages of the form.
#include "40VK/edit.h"

#include <cstring>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/screen.h"
#include "console/console.h"

namespace {

// Page 3 moves. Up and Down depend on modelr only where they leave the shared rows (Hello
// message, LCD hold time, Pub. folder mode); `side` 0 marks a field where Left and Right do not
// move (the hello message has its own handling).
struct Move3 {
  std::uint8_t down_l, down_r, up_l, up_r, side;
};

constexpr Move3 page3_moves[25] = {
    {11, 24, 23, 23, 0},   // 10 Hello message
    {12, 12, 10, 10, 24},  // 11 Message tone A
    {13, 13, 11, 11, 25},  // 12 Message tone C
    {14, 14, 12, 12, 26},  // 13 Power on tone
    {15, 27, 13, 26, 0},   // 14 LCD hold time
    {16, 16, 14, 14, 27},  // 15 Alert time
    {17, 17, 15, 15, 28},  // 16 Program speed
    {18, 18, 16, 16, 29},  // 17 Num. character set
    {19, 19, 17, 17, 30},  // 18 Character set
    {20, 20, 18, 18, 31},  // 19 Remind alert
    {21, 21, 19, 19, 32},  // 20 Urgent call type
    {22, 22, 20, 20, 33},  // 21 Date format
    {23, 23, 21, 21, 34},  // 22 Pub. call number
    {10, 10, 22, 34, 0},   // 23 Pub. folder mode
    {25, 25, 10, 10, 11},  // 24 Message tone B
    {26, 26, 24, 24, 12},  // 25 Message tone D
    {14, 14, 25, 25, 13},  // 26 Low cell tone
    {28, 28, 14, 14, 15},  // 27 Msg. display time
    {29, 29, 27, 27, 16},  // 28 Low cell delay
    {30, 30, 28, 28, 17},  // 29 LCD contrast base
    {31, 31, 29, 29, 18},  // 30 Baud rate
    {32, 32, 30, 30, 19},  // 31 Auto spacing
    {33, 33, 31, 31, 20},  // 32 Repeat call check
    {34, 34, 32, 32, 21},  // 33 Menu language
    {23, 23, 33, 33, 22},  // 34 Channel frequency
};

bool is_vertical(std::uint16_t k) { return k == key::down || k == key::up; }
bool is_side(std::uint16_t k) { return k == key::left || k == key::right; }

void move_page1() {
  if (keycode == key::down)
    mode = mode == 6 ? 0 : static_cast<std::uint8_t>(mode + 1);
  else if (keycode == key::up)
    mode = mode == 0 ? 6 : static_cast<std::uint8_t>(mode - 1);
  else
    ror_smoddig(&submode, 3, keycode == key::right ? 'R' : 'L');
}

void move_page2() {
  if (keycode == key::down) {
    if (mode < 9) {
      ++mode;
    } else {
      mode = 7;
      submode = submode >= 12 ? static_cast<std::uint8_t>(submode - 12)
                              : static_cast<std::uint8_t>(submode + 4);
    }
  } else if (keycode == key::up) {
    if (mode > 7) {
      --mode;
    } else {
      mode = 9;
      submode = submode < 4 ? static_cast<std::uint8_t>(submode + 12)
                            : static_cast<std::uint8_t>(submode - 4);
    }
  } else {
    // Left and Right stay inside the block of four folders.
    const std::uint8_t block = static_cast<std::uint8_t>((submode / 4) & 3);
    const std::uint8_t first = static_cast<std::uint8_t>(4 * block);
    ror_smoddig(&submode, static_cast<std::uint8_t>(first + 3), keycode == key::right ? 'R' : 'L');
    if (block != 0) {
      if (submode == 0) submode = first;
      else if (submode == first - 1) submode = static_cast<std::uint8_t>(first + 3);
    }
  }
}

void move_page3() {
  const Move3& m = page3_moves[mode - 10];
  const bool right_column = modelr == 'R';
  if (keycode == key::down) {
    mode = right_column ? m.down_r : m.down_l;
  } else if (keycode == key::up) {
    mode = right_column ? m.up_r : m.up_l;
  } else if (m.side != 0) {
    mode = m.side;
    modelr = mode >= 24 ? 'R' : 'L';
  }
}

void move() {
  if (mode < 7)
    move_page1();
  else if (mode < 10)
    move_page2();
  else if (mode <= 34)
    move_page3();
}

void change_page() {
  submode = 0;
  digit = 0;
  dispmenu();
  dispconfig();
}

// Puts `text` into the typed item at the selected field and shows it there; the cursor goes back
// to the field's first position.
void set_and_show(char* item, const char* text) {
  std::memcpy(item, text, std::strlen(text));
  digit = 0;
  locate();
  color(1);
  con_write(item);
  locate();
}

// Types the key's character at position `digit` of a typed item with the last position `last`.
// A position outside the item (never left by field selection) starts the item from its first
// character, so no character ever lands on or past the item's terminating NUL.
void type_into(char* item, std::uint8_t last) {
  if (digit > last) {
    digit = 0;
    locate();
  }
  color(1);
  inputdigit(item + digit, &digit, last);
}

bool is_white(std::uint8_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
bool is_decimal(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_hex(std::uint8_t c) {
  return is_decimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool is_printable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }
bool is_tone(std::uint8_t m) { return (m >= 11 && m <= 13) || (m >= 24 && m <= 26); }

int length_of(std::uint8_t folder) { return dpda_lcdholdtime(pubbox[folder].length, 2); }

// Space, Enter or Tab on a folder's Active field. Only the first inactive folder can be switched
// on, and only within the slots the folders before it leave; switching a folder off switches off
// every later one too.
void toggle_folder() {
  const std::uint8_t f = static_cast<std::uint8_t>(submode & 15);
  for (std::uint8_t i = 0; i < f; ++i)
    if (pubbox[i].active != 0) return;
  if (pubbox[f].active != 0) {
    int used = 0;
    for (std::uint8_t i = 0; i < f; ++i) used += length_of(i);
    const int room = 100 - used;
    const int wanted = length_of(f);
    if (wanted <= room) {
      if (wanted != 0) pubbox[f].active = 0;
    } else if (room > 0) {
      dadp_pboxlength(static_cast<std::uint8_t>(room), f);
      pubbox[f].active = 0;
    }
  } else {
    inact_hafterpbox(f);
  }
  correct_pboxlength();
  color(1);
}

// White space on a list field cycles its value. A value that lies beyond the table (only a
// foreign file brings one in) comes back to the table's first row.
void cycle_list() {
  const Listfield f = listfield(mode, submode);
  if (f.item == nullptr) return;
  const bool display_type = mode >= 3 && mode <= 6;
  const std::uint8_t last = display_type ? 3 : static_cast<std::uint8_t>(f.rows - 1);
  if (*f.item > last) {
    *f.item = 0;
  } else {
    toggledata(f.item, last);
    if (display_type && *f.item == 2) *f.item = 3;  // "CHINESE " is never offered
  }
  writelistvalue(f);
}

// A digit on the LCD hold time: every entry starts from "000", and a value above 255 is thrown
// away.
void type_holdtime() {
  if (digit == 0) set_and_show(lcdholdtime, "000");
  type_into(lcdholdtime, 2);
  if (dpda_lcdholdtime(lcdholdtime, 3) > 255) set_and_show(lcdholdtime, "000");
}

// A digit on the LCD contrast base: the value is kept within 08-63.
void type_contbase() {
  type_into(lcdcontbase, 1);
  if (digit == 1) {
    const int v = dpda_lcdholdtime(lcdcontbase, 2);
    if (v < 8) std::memcpy(lcdcontbase, "08", 2);
    if (v > 63) std::memcpy(lcdcontbase, "63", 2);
    digit = 0;
    locate();
    con_write(lcdcontbase);
    digit = 1;
    locate();
  }
  const int v = dpda_lcdholdtime(lcdcontbase, 2);
  if (v > 63)
    set_and_show(lcdcontbase, "63");
  else if (v < 8)
    set_and_show(lcdcontbase, "08");
}

}  // namespace

void setmode_() {
  // Leaving a folder's Length brings the folder lengths back into their limits first. F1 and F3
  // check them instead and ask before correcting.
  if (mode == 8 && (is_vertical(keycode) || is_side(keycode) || keycode == key::pgup ||
                    keycode == key::pgdn || keycode == key::esc || keycode == key::f2 ||
                    keycode == key::f4))
    correct_pboxlength();

  switch (keycode) {
    case key::down:
    case key::up:
      digit = 0;
      move();
      break;
    case key::left:
    case key::right:
      if (mode == 10) {
        ror_smoddig(&digit, 19, keycode == key::right ? 'R' : 'L');
      } else {
        digit = 0;
        move();
      }
      break;
    case key::pgup:
      mode = mode > 9 ? 9 : 0;
      change_page();
      break;
    case key::pgdn:
      mode = mode < 7 ? 7 : 10;
      change_page();
      break;
    case key::esc:
      work = 2;
      commode = 0;
      break;
    case key::f1:
      work = 2;
      commode = chk_pboxlength() == 1 ? 3 : 12;
      break;
    case key::f2:
      work = 2;
      commode = 2;
      break;
    case key::f3:
      work = 2;
      commode = chk_pboxlength() == 1 ? 6 : 14;
      break;
    case key::f4:
      work = 2;
      commode = 9;
      break;
    default:
      work = 1;
      break;
  }
  locate();
}

void setconfig() {
  const std::uint8_t c = static_cast<std::uint8_t>(keycode & 0xFF);

  if (is_white(c)) {
    color(0);
    if (mode == 9)
      toggle_folder();
    else
      cycle_list();
    color(1);
  }

  if (is_decimal(c)) {
    if (mode == 0) {
      type_into(address[submode & 3].pn, 6);
      if (digit == 0) ror_smoddig(&submode, 3, 'R');
    } else if (mode == 8) {
      type_into(pubbox[submode & 15].length, 1);
      if (digit == 0) {
        correct_pboxlength();
        color(1);
      }
    } else if (mode == 14) {
      type_holdtime();
    } else if (mode == 29) {
      type_contbase();
    }
  }

  if (is_hex(c) && is_tone(mode)) {
    // Letters reach the tone fields in upper case; the tone codec knows only 'A'-'F'.
    if (c >= 'a' && c <= 'f') keycode = static_cast<std::uint16_t>(keycode - 0x20);
    type_into(typedfield(mode, submode), 3);
  }

  if (is_printable(c)) {
    if (mode == 7) {
      type_into(pubbox[submode & 15].title, 8);
      if (digit == 0) ror_smoddig(&submode, 15, 'R');
    } else if (mode == 10) {
      type_into(hellomsg, 19);
    }
  }

  if ((is_decimal(c) || keycode == key::space || keycode == 0x342E) && mode == 34)
    type_into(channelfreq, 7);

  locate();
  work = 0;
}

void ror_smoddig(std::uint8_t* smoddig, std::uint8_t maxlength, char leftright) {
  if (leftright == 'R')
    *smoddig = *smoddig == maxlength ? 0 : static_cast<std::uint8_t>(*smoddig + 1);
  else if (leftright == 'L')
    *smoddig = *smoddig == 0 ? maxlength : static_cast<std::uint8_t>(*smoddig - 1);
}

void toggledata(std::uint8_t* data, std::uint8_t maxdata) {
  *data = *data == maxdata ? 0 : static_cast<std::uint8_t>(*data + 1);
}

void inputdigit(char* data, std::uint8_t* dig, std::int16_t maxdigit) {
  const char ch = static_cast<char>(keycode & 0xFF);
  *data = ch;
  con_putc(ch);
  ror_smoddig(dig, static_cast<std::uint8_t>(maxdigit), 'R');
}
