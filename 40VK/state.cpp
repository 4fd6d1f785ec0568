// The editor's state, shared by the main loop, field selection, field editing and the command
// sequencer.
#include "40VK/editor.h"

std::uint16_t keycode = 0;
std::uint8_t work = workstate::choosing;
std::uint8_t mode = 0;
std::uint8_t submode = 0;
std::uint8_t digit = 0;
std::uint8_t modelr = 'L';
std::uint8_t commode = 0;
std::uint8_t comxfer = xfer::none;

void editor_startvalues() {
  keycode = 0;
  work = workstate::choosing;
  mode = 0;
  submode = 0;
  digit = 0;
  modelr = 'L';
  commode = 0;
  comxfer = xfer::none;
}
