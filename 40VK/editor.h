// The editor's state, shared by the main loop, field selection, field editing and the command
// sequencer. keycode, work and commode serve the array programmer in the same way.
#pragma once

#include <cstdint>

extern std::uint16_t keycode;  // the last key: scan code high, character low
extern std::uint8_t work;      // 0 choosing a field, 1 editing it for one key, 2 a command runs
extern std::uint8_t mode;      // the selected field 0-34: 0-6 page 1, 7-9 page 2, 10-34 page 3
extern std::uint8_t submode;   // address 0-3 on page 1, folder 0-15 on page 2
extern std::uint8_t digit;     // cursor position inside a typed field
extern std::uint8_t modelr;    // 'L' or 'R': the column of page 3 used last
extern std::uint8_t commode;   // step of the running command; 255 ends the loop

// Key codes, compared as full 16-bit codes.
namespace key {
inline constexpr std::uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
inline constexpr std::uint16_t pgup = 0x4900, pgdn = 0x5100, esc = 0x011B;
inline constexpr std::uint16_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00;
inline constexpr std::uint16_t enter = 0x1C0D, yes = 0x1559, space = 0x3920, backspace = 0x0E08;
}  // namespace key

void editor_startvalues();  // the state above back to its program-start values
