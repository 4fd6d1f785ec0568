// The editor's start-up, keyboard loop and shut-down.
#include "40VK/k40eedi.h"

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/edit.h"
#include "40VK/editor.h"
#include "40VK/screen.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "console/console.h"

namespace {

// Lower-case letters become upper case, except in the two free-text fields while they are being
// edited (folder title and hello message).
void upcase_key() {
  const std::uint8_t c = static_cast<std::uint8_t>(keycode & 0xFF);
  if (c < 'a' || c > 'z') return;
  if ((mode == field::folder_title || mode == field::hello_message) && work != workstate::command)
    return;
  keycode = static_cast<std::uint16_t>(keycode - 0x20);
}

}  // namespace

void k40eedi() {
  // On DOS a critical-error handler is installed first, so that a failing disk call returns as
  // failed instead of prompting. Linux has no such prompt: a failing file call simply fails.
  reset_5001();
  release_pin();
  initram();
  dispmenu();
  dispconfig();
  locate();
  if (startfile != nullptr) comstartload();
  while (commode != step::end) {
    keycode = kbd_read();
    upcase_key();
    if (work == workstate::choosing) setmode_();
    if (work == workstate::editing) setconfig();
    if (work == workstate::command) setcom();
  }
  reset_5001();
  color(colour::plain);
}
