// Field selection (the cursor, page and command keys) and field editing (one key applied to the
// selected field) on the three pages of the form.
#include "40VK/edit.h"

#include <cstring>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/screen.h"
#include "console/console.h"

namespace {

// Page 3 moves. Up and Down depend on modelr only where they leave the shared rows (Hello
// message, LCD hold time, Pub. folder mode); `side` none marks a field where Left and Right do
// not move (the hello message has its own handling).
struct Move3 {
  std::uint8_t down_l, down_r, up_l, up_r, side;
};

using namespace field;
constexpr std::uint8_t none = 0;  // no side move

constexpr Move3 page3_moves[field::count - field::page3] = {
    // Hello message
    {message_tone_a, message_tone_b, pub_folder_mode, pub_folder_mode, none},
    // Message tone A
    {message_tone_c, message_tone_c, hello_message, hello_message, message_tone_b},
    // Message tone C
    {power_on_tone, power_on_tone, message_tone_a, message_tone_a, message_tone_d},
    // Power on tone
    {lcd_hold_time, lcd_hold_time, message_tone_c, message_tone_c, low_cell_tone},
    // LCD hold time
    {alert_time, msg_display_time, power_on_tone, low_cell_tone, none},
    // Alert time
    {program_speed, program_speed, lcd_hold_time, lcd_hold_time, msg_display_time},
    // Program speed
    {num_character_set, num_character_set, alert_time, alert_time, low_cell_delay},
    // Num. character set
    {character_set, character_set, program_speed, program_speed, lcd_contrast_base},
    // Character set
    {remind_alert, remind_alert, num_character_set, num_character_set, baud_rate},
    // Remind alert
    {urgent_call_type, urgent_call_type, character_set, character_set, auto_spacing},
    // Urgent call type
    {date_format, date_format, remind_alert, remind_alert, repeat_call_check},
    // Date format
    {pub_call_number, pub_call_number, urgent_call_type, urgent_call_type, menu_language},
    // Pub. call number
    {pub_folder_mode, pub_folder_mode, date_format, date_format, channel_frequency},
    // Pub. folder mode
    {hello_message, hello_message, pub_call_number, channel_frequency, none},
    // Message tone B
    {message_tone_d, message_tone_d, hello_message, hello_message, message_tone_a},
    // Message tone D
    {low_cell_tone, low_cell_tone, message_tone_b, message_tone_b, message_tone_c},
    // Low cell tone
    {lcd_hold_time, lcd_hold_time, message_tone_d, message_tone_d, power_on_tone},
    // Msg. display time
    {low_cell_delay, low_cell_delay, lcd_hold_time, lcd_hold_time, alert_time},
    // Low cell delay
    {lcd_contrast_base, lcd_contrast_base, msg_display_time, msg_display_time, program_speed},
    // LCD contrast base
    {baud_rate, baud_rate, low_cell_delay, low_cell_delay, num_character_set},
    // Baud rate
    {auto_spacing, auto_spacing, lcd_contrast_base, lcd_contrast_base, character_set},
    // Auto spacing
    {repeat_call_check, repeat_call_check, baud_rate, baud_rate, remind_alert},
    // Repeat call check
    {menu_language, menu_language, auto_spacing, auto_spacing, urgent_call_type},
    // Menu language
    {channel_frequency, channel_frequency, repeat_call_check, repeat_call_check, date_format},
    // Channel frequency
    {pub_folder_mode, pub_folder_mode, menu_language, menu_language, pub_call_number},
};

bool is_vertical(std::uint16_t k) { return k == key::down || k == key::up; }
bool is_side(std::uint16_t k) { return k == key::left || k == key::right; }

void move_page1() {
  if (keycode == key::down)
    mode = mode == disp_type_d ? pn : static_cast<std::uint8_t>(mode + 1);
  else if (keycode == key::up)
    mode = mode == pn ? disp_type_d : static_cast<std::uint8_t>(mode - 1);
  else
    ror_smoddig(&submode, 3, keycode == key::right ? 'R' : 'L');
}

void move_page2() {
  if (keycode == key::down) {
    if (mode < folder_active) {
      ++mode;
    } else {
      mode = folder_title;
      submode = submode >= 12 ? static_cast<std::uint8_t>(submode - 12)
                              : static_cast<std::uint8_t>(submode + 4);
    }
  } else if (keycode == key::up) {
    if (mode > folder_title) {
      --mode;
    } else {
      mode = folder_active;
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
  const Move3& m = page3_moves[mode - page3];
  const bool right_column = modelr == 'R';
  if (keycode == key::down) {
    mode = right_column ? m.down_r : m.down_l;
  } else if (keycode == key::up) {
    mode = right_column ? m.up_r : m.up_l;
  } else if (m.side != none) {
    mode = m.side;
    modelr = mode >= field::right ? 'R' : 'L';
  }
}

void move() {
  if (on_page1(mode))
    move_page1();
  else if (on_page2(mode))
    move_page2();
  else if (mode < field::count)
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
  color(colour::typed);
  con_write(item);
  locate();
}

// Types the key's character at position `digit` of the selected typed item, whose last position
// comes from its size. A position outside the item (never left by field selection) starts the
// item from its first character, so no character ever lands on or past the item's terminating NUL.
void type_into() {
  char* const item = typedfield(mode, submode);
  const auto last = static_cast<std::uint8_t>(typedwidth(mode) - 1);
  if (digit > last) {
    digit = 0;
    locate();
  }
  color(colour::typed);
  inputdigit(item + digit, &digit, last);
}

bool is_white(std::uint8_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
bool is_decimal(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_hex(std::uint8_t c) {
  return is_decimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool is_printable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }
bool is_tone(std::uint8_t m) {
  return (m >= message_tone_a && m <= power_on_tone) || (m >= message_tone_b && m <= low_cell_tone);
}

int length_of(std::uint8_t folder) { return typed_number(pubbox[folder].length); }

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
    const int room = pbox_slots - used;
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
  color(colour::typed);
}

bool is_display_type(std::uint8_t m) { return m >= disp_type_a && m <= disp_type_d; }

// White space on a list field cycles its value. A value that lies beyond the table (only a
// foreign file brings one in) comes back to the table's first row.
void cycle_list() {
  const Listfield f = listfield(mode, submode);
  if (f.item == nullptr) return;
  const auto last = static_cast<std::uint8_t>(f.rows - 1);
  if (*f.item > last) {
    *f.item = 0;
  } else {
    toggledata(f.item, last);
    if (!listoffers(mode, *f.item)) toggledata(f.item, last);  // "CHINESE " is never offered
  }
  writelistvalue(f);
}

// A digit on the LCD hold time: every entry starts from "000", and a value above 255 is thrown
// away.
void type_holdtime() {
  if (digit == 0) set_and_show(lcdholdtime, "000");
  type_into();
  if (typed_number(lcdholdtime) > holdtime_max) set_and_show(lcdholdtime, "000");
}

// A digit on the LCD contrast base: the value is kept within 08-63.
void type_contbase() {
  type_into();
  if (digit == 1) {
    const int v = typed_number(lcdcontbase);
    if (v < contbase_min) std::memcpy(lcdcontbase, "08", 2);
    if (v > contbase_max) std::memcpy(lcdcontbase, "63", 2);
    digit = 0;
    locate();
    con_write(lcdcontbase);
    digit = 1;
    locate();
  }
  const int v = typed_number(lcdcontbase);
  if (v > contbase_max)
    set_and_show(lcdcontbase, "63");
  else if (v < contbase_min)
    set_and_show(lcdcontbase, "08");
}

}  // namespace

void setmode_() {
  // Leaving a folder's Length brings the folder lengths back into their limits first. F1 and F3
  // check them instead and ask before correcting.
  if (mode == folder_length && (is_vertical(keycode) || is_side(keycode) || keycode == key::pgup ||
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
      if (mode == hello_message) {
        ror_smoddig(&digit, 19, keycode == key::right ? 'R' : 'L');
      } else {
        digit = 0;
        move();
      }
      break;
    case key::pgup:
      mode = mode >= page3 ? folder_active : pn;
      change_page();
      break;
    case key::pgdn:
      mode = on_page1(mode) ? folder_title : hello_message;
      change_page();
      break;
    case key::esc:
      work = workstate::command;
      commode = step::ask_exit;
      break;
    case key::f1:
      work = workstate::command;
      commode = chk_pboxlength() == 1 ? step::write : step::ask_correct_write;
      break;
    case key::f2:
      work = workstate::command;
      commode = step::read;
      break;
    case key::f3:
      work = workstate::command;
      commode = chk_pboxlength() == 1 ? step::save : step::ask_correct_save;
      break;
    case key::f4:
      work = workstate::command;
      commode = step::load;
      break;
    default:
      work = workstate::editing;
      break;
  }
  locate();
}

void setconfig() {
  const std::uint8_t c = static_cast<std::uint8_t>(keycode & 0xFF);

  if (is_white(c)) {
    color(colour::list);
    if (mode == folder_active)
      toggle_folder();
    else
      cycle_list();
    color(colour::typed);
  }

  if (is_decimal(c)) {
    if (mode == pn) {
      type_into();
      if (digit == 0) ror_smoddig(&submode, 3, 'R');
    } else if (mode == folder_length) {
      type_into();
      if (digit == 0) {
        correct_pboxlength();
        color(colour::typed);
      }
    } else if (mode == lcd_hold_time) {
      type_holdtime();
    } else if (mode == lcd_contrast_base) {
      type_contbase();
    }
  }

  if (is_hex(c) && is_tone(mode)) {
    // Letters reach the tone fields in upper case; the tone codec knows only 'A'-'F'.
    if (c >= 'a' && c <= 'f') keycode = static_cast<std::uint16_t>(keycode - 0x20);
    type_into();
  }

  if (is_printable(c)) {
    if (mode == folder_title) {
      type_into();
      if (digit == 0) ror_smoddig(&submode, 15, 'R');
    } else if (mode == hello_message) {
      type_into();
    }
  }

  if ((is_decimal(c) || keycode == key::space || keycode == key::dot) && mode == channel_frequency)
    type_into();

  locate();
  work = workstate::choosing;
}

// The characters that setconfig stores into each typed field (tone letters as they arrive, in
// upper case).
bool acceptschar(std::uint8_t fieldmode, char ch) {
  const auto c = static_cast<std::uint8_t>(ch);
  switch (fieldmode) {
    case pn:
    case folder_length:
    case lcd_hold_time:
    case lcd_contrast_base:
      return is_decimal(c);
    case folder_title:
    case hello_message:
      return is_printable(c);
    case channel_frequency:
      return is_decimal(c) || c == key::character(key::space) || c == key::character(key::dot);
    default:
      return is_tone(fieldmode) && is_hex(c) && !(c >= 'a' && c <= 'f');
  }
}

bool listoffers(std::uint8_t fieldmode, std::uint8_t value) {
  const Listfield f = listfield(fieldmode, 0);
  if (f.item == nullptr || value >= f.rows) return false;
  return !(is_display_type(fieldmode) && value == disptype_never);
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
