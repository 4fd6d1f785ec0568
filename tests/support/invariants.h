// What must hold between any two keys, whatever the user typed before: the checks that the fuzz
// targets and the soak make after every key. Each returns an empty string when everything holds,
// else a line that names the first thing that does not.
#pragma once

#include <string>

#include "sim/pager.h"

namespace rig {

// Every cell holds a character the program shows (printable ASCII or a line-drawing character of
// code page 437) in one of its colours, and the cursor stands inside the 80 x 25 screen.
std::string screen_fault();

// The editor between two keys: its state in range (work, commode, mode, submode, `digit` inside
// the selected field, the file name's position), the text cursor on the selected field while
// fields are chosen, and every configuration item a value the form can show: the hold time
// 000-255, the contrast base 08-63, list values inside their tables, typed items of their own
// characters, the folders a leading run of active ones with at most 100 slots between them.
std::string editor_fault();

// The array programmer between two keys: the cursor on a bit, every bit 0 or 1 and shown as it
// is held.
std::string programmer_fault();

// A write whose outcome on the screen is "ok!" has left the pager holding exactly what was sent:
// the image and the three arrays for the editor, the three arrays for the array programmer.
// `writes_ok` counts the writes so checked.
std::string editor_write_fault(const sim::Pager& pager, unsigned long long& writes_ok);
std::string programmer_write_fault(const sim::Pager& pager, unsigned long long& writes_ok);

// The message line as the editor (row 24, from column 2) or the array programmer (row 15, from
// column 16) shows it, without trailing blanks.
std::string editor_message();
std::string programmer_message();

}  // namespace rig
