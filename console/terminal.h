// The terminal front end: shows the screen model in a real terminal through ncursesw and turns the
// terminal's input into BIOS key codes.
#pragma once

#include <cstdint>
#include <memory>

#include "console/platform.h"

namespace platform {

// Opens the terminal (full screen, raw keys) and restores it when destroyed. Also restores it on
// SIGINT, SIGTERM and SIGHUP, which end the program at its next key wait or delay, and, as far as
// possible, on a crash.
std::unique_ptr<Frontend> open_terminal();

// The BIOS code of a terminal key as ncurses reports it (a character, or a KEY_ code when
// `is_key_code`); 0 for keys that have no BIOS code.
std::uint16_t bios_code(int key, bool is_key_code);

}  // namespace platform
