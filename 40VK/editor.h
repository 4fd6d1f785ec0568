// The editor's state, shared by the main loop, field selection, field editing and the command
// sequencer. keycode, work and commode serve the array programmer in the same way.
#pragma once

#include <cstdint>

extern std::uint16_t keycode;  // the last key: scan code high, character low
extern std::uint8_t work;      // workstate::, what the next key goes to
extern std::uint8_t mode;      // the selected field 0-34: 0-6 page 1, 7-9 page 2, 10-34 page 3
extern std::uint8_t submode;   // address 0-3 on page 1, folder 0-15 on page 2
extern std::uint8_t digit;     // cursor position inside a typed field
extern std::uint8_t modelr;    // 'L' or 'R': the column of page 3 used last
extern std::uint8_t commode;   // step of the running command; step::end ends the loop
extern std::uint8_t comxfer;   // the transfer with the adapter that runs (xfer::), for a stop

// What `work` names: choosing a field (the key goes to field selection), editing the chosen field
// for exactly one key (field editing, which always comes back to choosing), or a running command
// (the sequencer).
namespace workstate {
inline constexpr std::uint8_t choosing = 0, editing = 1, command = 2;
}  // namespace workstate

// The fields of the form, the values of `mode`, by their screen labels. Page 1 shows fields
// pn-disp_type_d for each address, page 2 folder_title-folder_active for each folder, page 3 the
// rest (left column hello_message-pub_folder_mode, right column message_tone_b-channel_frequency).
namespace field {
inline constexpr std::uint8_t pn = 0;  // page 1
inline constexpr std::uint8_t message_type = 1;
inline constexpr std::uint8_t active = 2;
inline constexpr std::uint8_t disp_type_a = 3;
inline constexpr std::uint8_t disp_type_b = 4;
inline constexpr std::uint8_t disp_type_c = 5;
inline constexpr std::uint8_t disp_type_d = 6;
inline constexpr std::uint8_t folder_title = 7;  // page 2
inline constexpr std::uint8_t folder_length = 8;
inline constexpr std::uint8_t folder_active = 9;
inline constexpr std::uint8_t hello_message = 10;  // page 3, left column
inline constexpr std::uint8_t message_tone_a = 11;
inline constexpr std::uint8_t message_tone_c = 12;
inline constexpr std::uint8_t power_on_tone = 13;
inline constexpr std::uint8_t lcd_hold_time = 14;
inline constexpr std::uint8_t alert_time = 15;
inline constexpr std::uint8_t program_speed = 16;
inline constexpr std::uint8_t num_character_set = 17;
inline constexpr std::uint8_t character_set = 18;
inline constexpr std::uint8_t remind_alert = 19;
inline constexpr std::uint8_t urgent_call_type = 20;
inline constexpr std::uint8_t date_format = 21;
inline constexpr std::uint8_t pub_call_number = 22;
inline constexpr std::uint8_t pub_folder_mode = 23;
inline constexpr std::uint8_t message_tone_b = 24;  // page 3, right column
inline constexpr std::uint8_t message_tone_d = 25;
inline constexpr std::uint8_t low_cell_tone = 26;
inline constexpr std::uint8_t msg_display_time = 27;
inline constexpr std::uint8_t low_cell_delay = 28;
inline constexpr std::uint8_t lcd_contrast_base = 29;
inline constexpr std::uint8_t baud_rate = 30;
inline constexpr std::uint8_t auto_spacing = 31;
inline constexpr std::uint8_t repeat_call_check = 32;
inline constexpr std::uint8_t menu_language = 33;
inline constexpr std::uint8_t channel_frequency = 34;
inline constexpr std::uint8_t count = 35;  // fields in all
// The first field of pages 2 and 3 and the first of page 3's right column.
inline constexpr std::uint8_t page2 = folder_title, page3 = hello_message, right = message_tone_b;
inline constexpr bool on_page1(std::uint8_t m) { return m < page2; }
inline constexpr bool on_page2(std::uint8_t m) { return m >= page2 && m < page3; }
}  // namespace field

// What comxfer names: a write, the read-back that checks it, a read, the read of what the pager
// holds for its backup before a write.
namespace xfer {
inline constexpr std::uint8_t none = 0, write = 1, verify = 2, read = 3, keep = 4;
}  // namespace xfer

// Key codes, compared as full 16-bit codes.
namespace key {
inline constexpr std::uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
inline constexpr std::uint16_t pgup = 0x4900, pgdn = 0x5100, esc = 0x011B;
inline constexpr std::uint16_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00;
inline constexpr std::uint16_t enter = 0x1C0D, yes = 0x1559, space = 0x3920, backspace = 0x0E08;
inline constexpr std::uint16_t dot = 0x342E;                     // '.' of the main keys
inline constexpr std::uint16_t one = 0x0231, keypad_one = 0x4F31;  // '1'
inline constexpr std::uint16_t zero = 0x0B30, keypad_zero = 0x5230;  // '0'
inline constexpr std::uint8_t character(std::uint16_t code) { return static_cast<std::uint8_t>(code & 0xFF); }
}  // namespace key

void editor_startvalues();  // the state above back to its program-start values
