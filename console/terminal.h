// The terminal front end: shows the screen model in a real terminal through ncursesw and turns the
// terminal's input into BIOS key codes.
#pragma once

#include <cstdint>
#include <memory>

#include "console/platform.h"

namespace platform {

// Opens the terminal (full screen, raw keys) and restores it when destroyed, and as far as it can
// on a crash. Installs the handlers of SIGTERM, SIGHUP and SIGINT, which only record the signal
// (console/stop.h); so do Ctrl-C and the end of the terminal's input. Throws std::runtime_error
// with a message for the user, before anything is drawn, when the terminal cannot show a full
// screen (TERM unset or unknown, or a terminal that cannot position the cursor).
std::unique_ptr<Frontend> open_terminal();

// The BIOS code of a terminal key as ncurses reports it (a character, or a KEY_ code when
// `is_key_code`); 0 for keys that have no BIOS code.
std::uint16_t bios_code(int key, bool is_key_code);

// How a code page 437 character is drawn where the locale cannot show it: a box character with
// the terminal's line-drawing set (`line`, its letter in terminfo's acsc, as ACS_HLINE is 'q';
// 0 for none), anything else as its nearest ASCII character.
struct Cp437Fallback {
  char line = 0;
  char ascii = ' ';
};
Cp437Fallback cp437_fallback(std::uint8_t ch);

}  // namespace platform
