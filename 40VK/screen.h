// The editor's screen: colours, the frame, the fixed texts and values of the three pages, the
// cursor position of every field, and the message line.
#pragma once

#include <cstdint>

void color(std::uint8_t colnum);  // 0 green, 1 cyan, 2 light grey, 3 yellow, 4 light red
void dispborder(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void dispmenu();    // clears the screen and draws the fixed part of the page `mode` selects
void dispconfig();  // writes every value of that page; leaves mode on its first field
void locate();      // cursor to the field that mode, submode and digit select
void dispcommsg(std::uint8_t commsg);  // message 1-18 on row 24, then clr_con
void clr_con();     // drops every waiting keystroke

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

// Writes a list value at the cursor: its row of the table, or, for a value beyond the table, "?"
// filled with spaces to the table's width.
void writelistvalue(const Listfield& f);
