// The program's entry routine, and the reset of every module to its program-start state.
#pragma once

#include <cstdint>
#include <string>

#include <cstdint>

namespace k40 {
// The program's entry: the first argument "5001" (any letter case) runs the array programmer,
// anything else the editor. Always returns 0.
int main(int argc, char* argv[]);
}  // namespace k40

// 1 while the array programmer runs, 0 while the editor does.
extern std::uint8_t in5001;

// Puts every program-wide variable of the whole program (editor, drivers, delay, array
// programmer) back to its value at program start.
void program_startvalues();

// An editor message (msg::) as the command-line programs quote it: its words without the leading
// blank that places it on the message line.
std::string message_words(std::uint8_t commsg);
