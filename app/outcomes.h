// The record of a run in the terminal: each outcome that the editor or the array programmer
// prints behind its message, with its cause, so that what the screen showed is still there once
// it has closed (the line of a failure is gone with the next key).
#pragma once

#include <string>
#include <vector>

namespace k40 {

// Starts an empty record and has the editor and the array programmer tell it their outcomes.
void start_outcome_record();
// The lines for standard error once the screen has closed, without the program's name: each
// "fail!" and "write file error!" of the run with its cause, in order; then, for a run that
// `interrupted` (Ctrl-C) ended before the user's next key, the last outcome if it was a success,
// since the screen that showed it is gone.
std::vector<std::string> outcome_lines(bool interrupted);

}  // namespace k40
