// The editor's screen: colours, the frame, the fixed texts and values of the three pages, the
// cursor position of every field, and the message line.
#pragma once

#include <cstddef>
#include <cstdint>

void color(std::uint8_t colnum);  // 0 green, 1 cyan, 2 light grey, 3 yellow, 4 light red
void dispborder(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void dispmenu();    // clears the screen and draws the fixed part of the page `mode` selects
void dispconfig();  // writes every value of that page; leaves mode on its first field
void locate();      // cursor to the field that mode, submode and digit select
// The value position (column, row) of field `fieldmode` of address or folder `sub`, moved right by
// `dig` on the typed fields: where locate puts the cursor.
void fieldposition(std::uint8_t fieldmode, std::uint8_t sub, std::uint8_t dig, int& column,
                   int& row);
// The screen label of field `fieldmode` ("PN", "Disp. type A", "LCD hold time"), without its
// padding and colon, as a NUL-terminated text of at most size - 1 characters.
void fieldlabel(std::uint8_t fieldmode, char* label, std::size_t size);
// The messages of the message line, by what they say.
namespace msg {
inline constexpr std::uint8_t menu = 1;  // " [SP] SELECT  [F1] WR PAGER ..."
inline constexpr std::uint8_t exit_question = 2;  // " Exit? (Y/N)"
inline constexpr std::uint8_t read_from_pager = 3;  // " Read from pager..."
inline constexpr std::uint8_t write_to_pager = 4;  // " Write to pager..."
inline constexpr std::uint8_t verifying = 5;  // " Verifying..."
inline constexpr std::uint8_t checksum_error = 6;  // " Checksum error! Continue? (Y/N)"
inline constexpr std::uint8_t save_filename = 7;  // " Save config. to file.  Filename: "
inline constexpr std::uint8_t saving = 8;  // " Saving to file... "
inline constexpr std::uint8_t file_exists = 9;  // " File exist! Overwrite? (Y/N)"
inline constexpr std::uint8_t load_filename = 10;  // " Load file to config.   Filename: "
inline constexpr std::uint8_t loading = 11;  // " Loading file... "
inline constexpr std::uint8_t address_input_error = 12;  // " Adr. input err! (Range: ...)"
inline constexpr std::uint8_t same_address = 13;  // " Same address error!  Please re-enter the address."
inline constexpr std::uint8_t no_power = 14;  // " No power supply error!"
inline constexpr std::uint8_t frames_differ = 15;  // " Frames of Adr 1 & 2 must be same! ..."
inline constexpr std::uint8_t correct_and_write = 16;  // " Pub. folder data is input incorrectly! Autocorrect & write ..."
inline constexpr std::uint8_t correct_and_save = 17;  // " Pub. folder data is input incorrectly! Autocorrect & save ..."
inline constexpr std::uint8_t data_error = 18;  // " Data error! Continue? (Y/N)"
}  // namespace msg

// The colours of color(n).
namespace colour {
inline constexpr std::uint8_t list = 0, typed = 1, plain = 2, file_name = 3, hint = 4;
}

void dispcommsg(std::uint8_t commsg);  // a message of msg on row 24, then clr_con
// The text of message `commsg` (exit_question to data_error), leading space included; null for the
// menu line, which is written in pieces, and for any other number.
const char* commsgtext(std::uint8_t commsg);
void clr_con();     // drops every waiting keystroke

// Text at (column, row); a message line blanked inside the frame (columns 2-78).
void text_at(int column, int row, const char* text);
void blank_message_line(int row);

// A list field: its item and its option text table.
struct Listfield {
  std::uint8_t* item;
  const char* table;  // rows of `width` bytes each, NUL included
  std::uint8_t width;
  std::uint8_t rows;
};

// The list field that `fieldmode` selects (address or folder `sub` on pages 1 and 2), or an
// entry with a null item when the field is typed.
Listfield listfield(std::uint8_t fieldmode, std::uint8_t sub);

// The typed item that `fieldmode` selects, or null for a list field.
char* typedfield(std::uint8_t fieldmode, std::uint8_t sub);
// The characters of the typed item that `fieldmode` selects (its size without the NUL), or 0 for
// a list field.
std::uint8_t typedwidth(std::uint8_t fieldmode);

// Writes a list value at the cursor: its row of the table, or, for a value beyond the table, "?"
// filled with spaces to the table's width.
void writelistvalue(const Listfield& f);
