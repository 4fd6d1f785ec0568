// A file of its own because <term.h> defines every terminfo capability as a macro (lines,
// columns, ...), which must not reach the rest of the terminal front end.
#include "console/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace platform {

void require_full_screen_terminal() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    throw std::runtime_error(
        "TERM is not set, so the terminal's type is unknown; run the program in a terminal "
        "window (xterm, GNOME Terminal, the Linux console, tmux) with TERM set to its type");
  int found = 0;
  if (setupterm(term, STDOUT_FILENO, &found) != OK)
    throw std::runtime_error(std::string("the terminal type '") + term +
                             "' (TERM) is not known to this system; set TERM to the type of "
                             "this terminal, for example xterm-256color");
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressable)
    throw std::runtime_error(std::string("the terminal type '") + term +
                             "' (TERM) cannot position the cursor, and the program needs a full "
                             "80 x 25 screen; run it in a terminal window (xterm, GNOME Terminal, "
                             "the Linux console, tmux) with TERM set to its type");
  // Before anything is written: a screen drawn into a file or a pipe, or keys awaited from one,
  // would only end in a stop at the input's end.
  const bool in = isatty(STDIN_FILENO) == 1, out = isatty(STDOUT_FILENO) == 1;
  if (!in || !out)
    throw std::runtime_error(std::string(!in && !out ? "standard input and output are"
                                         : !in       ? "standard input is"
                                                     : "standard output is") +
                             " not a terminal, and the screen needs one; run the program in a "
                             "terminal window, or give a batch command (--write, --read, "
                             "--verify) to work without the screen");
}

}  // namespace platform
