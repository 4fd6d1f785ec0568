// What the terminal's terminfo entry says about it, asked before the screen is opened.
#pragma once

namespace platform {

// Refuses, before anything is drawn, a terminal that cannot show the full screen: TERM unset,
// unknown to terminfo, or without cursor addressing (dumb, a printing terminal). Throws
// std::runtime_error with a message for the user.
void require_full_screen_terminal();

}  // namespace platform
