// The editor's "Program speed" by its text, as --speed names it (text_syncdelay's rows).
#pragma once

#include <string>

namespace k40 {

// The text of the row of text_syncdelay, without its padding.
std::string speed_text(int row);
// The row that `name` names, letter case aside; -1 for none.
int speed_row(const std::string& name);
// Every speed's text, separated by commas.
std::string speed_list();

}  // namespace k40
