// BIOS key codes of the keys that type an ASCII character.
#pragma once

#include <cstdint>

namespace platform {

// The BIOS code of the key that types `ch` on a US keyboard: the scan code in the high byte and the
// character in the low byte; control characters as Ctrl with their key (Enter 0x1C0D, Tab 0x0F09,
// Backspace 0x0E08 for 0x08 and 0x7F, Esc 0x011B). 0 for characters above 0x7F.
std::uint16_t ascii_key(char ch);

// Ctrl-C: not a key for the program, but a request to leave it (console/stop.h).
inline constexpr std::uint16_t ctrl_c_key = 0x2E03;

}  // namespace platform
