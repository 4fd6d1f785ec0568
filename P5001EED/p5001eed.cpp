// The PCF5001 array programmer: the three decoder arrays as rows of 38 digits, a cursor over the
// bits, and the write (with read-back check), read and exit commands. It uses only the decoder's
// lines and the power line, never the EEPROM's, and sets no colours: everything is written in the
// console's current attribute.
#include "P5001EED/p5001eed.h"

#include "40VK/command.h"
#include "40VK/editor.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "PCF5001/pcf5001.h"
#include "console/console.h"

namespace {

constexpr int bits = 38;
constexpr int first_bit_column = 25;  // bit 0 of every array row
constexpr int first_array_row = 11;   // array 1
constexpr int message_row = 15;

std::uint8_t* const shown[3] = {rarray1, rarray2, rarray3};

void put_digit(int x, int y) {
  con_goto(first_bit_column + x, first_array_row + y);
  con_putc(static_cast<char>('0' + shown[y][x]));
}

// The write's progress: "Verifying..." once the arrays are sent.
void write_stage5001(std::uint8_t s) {
  if (s == stage::read_back) dispcommsg5001(msg5001::verifying);
}

// One step to the right along the row, from the last bit back to the first.
void next_bit() { xmode = static_cast<std::uint8_t>(xmode == bits - 1 ? 0 : xmode + 1); }

}  // namespace

void initram5001() {
  for (int i = 0; i < bits; ++i) {
    rarray1[i] = 0;
    rarray2[i] = 0;
    rarray3[i] = 0;
  }
}

void dispmenu5001() {
  con_clear();
  dispborder(1, 1, 79, 25);
  text_at(25, 3, "- PCF5001 EEPROM PROGRAMMER -");
  text_at(16, 9, "         0         1         2         3");
  text_at(16, 10, "Bit    : 01234567890123456789012345678901234567");
  text_at(16, 11, "Array 1: ______________________________________");
  text_at(16, 12, "Array 2: ______________________________________");
  text_at(16, 13, "Array 3: ______________________________________");
  dispcommsg5001(msg5001::menu);
}

void dispconfig5001() {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < bits; ++x) put_digit(x, y);
  xmode = 0;
  ymode = 0;
  locate5001();
}

void locate5001() { con_goto(first_bit_column + xmode, first_array_row + ymode); }

void dispcommsg5001(std::uint8_t commsg) {
  static const char* const texts[msg5001::no_power + 1] = {
      nullptr,
      "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT",
      "Exit? (Y/N)",
      "Read from PCF5001...",
      "Write to PCF5001...",
      "Verifying...",
      "No power supply error!",
  };
  blank_message_line(message_row);
  if (commsg >= msg5001::menu && commsg <= msg5001::no_power) text_at(16, message_row, texts[commsg]);
}

void setmode5001() {
  std::uint8_t* const bit = &shown[ymode][xmode];
  switch (keycode) {
    case key::down:
      ymode = static_cast<std::uint8_t>(ymode == 2 ? 0 : ymode + 1);
      break;
    case key::up:
      ymode = static_cast<std::uint8_t>(ymode == 0 ? 2 : ymode - 1);
      break;
    case key::right:
      next_bit();
      break;
    case key::left:
      xmode = static_cast<std::uint8_t>(xmode == 0 ? bits - 1 : xmode - 1);
      break;
    case key::space:
      *bit = *bit == 1 ? 0 : 1;
      put_digit(xmode, ymode);
      break;
    case key::one:
    case key::keypad_one:
      *bit = 1;
      put_digit(xmode, ymode);
      next_bit();
      break;
    case key::zero:
    case key::keypad_zero:
      *bit = 0;
      put_digit(xmode, ymode);
      next_bit();
      break;
    case key::esc:
      work = workstate::command;
      commode = step5001::ask_exit;
      break;
    case key::f1:
      work = workstate::command;
      commode = step5001::write;
      break;
    case key::f2:
      work = workstate::command;
      commode = step5001::read;
      break;
    default:
      break;
  }
  locate5001();
}

void setcom5001() {
  switch (commode) {
    case step5001::ask_exit:
      dispcommsg5001(msg5001::exit_question);
      commode = step5001::exit_answer;
      break;
    case step5001::exit_answer:
      if (keycode == key::yes) {
        con_clear();
        commode = step5001::end;
      } else {
        dispcommsg5001(msg5001::menu);
        work = workstate::choosing;
      }
      break;
    case step5001::read:
      if (power_detect() == 1) {
        dispcommsg5001(msg5001::reading);
        comxfer = xfer::read;
        reset_5001();
        batched(rd_arrays);
        comxfer = xfer::none;
        con_write("ok!");
        dispconfig5001();
        commode = step5001::back_to_bits;
      } else {
        dispcommsg5001(msg5001::no_power);
        commode = step5001::no_power;
      }
      break;
    case step5001::write:
      if (power_detect() == 1) {
        dispcommsg5001(msg5001::writing);
        mov38(warray1, rarray1);
        mov38(warray2, rarray2);
        mov38(warray3, rarray3);
        const transfer written = seq_write_arrays(write_stage5001);
        // The read-back is still on the read side; a backup that could not be kept is told by
        // the backup's own list.
        if (written == transfer::verified || written == transfer::failed)
          tell_outcome(written == transfer::verified ? outcome::verified : outcome::failed);
        // The screen still shows the bits as they were edited; the arrays take them back, so that
        // the next write sends exactly what the user sees. A backup that could not be saved
        // leaves the decoder unwritten: "fail!", and the program says why once the screen has
        // closed.
        mov38(rarray1, warray1);
        mov38(rarray2, warray2);
        mov38(rarray3, warray3);
        con_write(written == transfer::verified ? "ok!" : "fail!");
        commode = step5001::back_to_bits;
      } else {
        dispcommsg5001(msg5001::no_power);
        commode = step5001::no_power;
      }
      break;
    case step5001::back_to_bits:
      tell_outcome(outcome::seen);
      dispcommsg5001(msg5001::menu);
      work = workstate::choosing;
      break;
    case step5001::no_power:  // the message has been read: back to the bits, as they were
      dispcommsg5001(msg5001::menu);
      work = workstate::choosing;
      break;
    default:
      break;
  }
  if (work != workstate::command) locate5001();
}

void p5001eedi() {
  reset_5001();
  initram5001();
  dispmenu5001();
  dispconfig5001();
  work = workstate::choosing;
  commode = step5001::back_to_bits;
  while (commode != step5001::end) {
    keycode = kbd_read();
    const std::uint8_t c = static_cast<std::uint8_t>(keycode & 0xFF);
    if (c >= 'a' && c <= 'z') keycode = static_cast<std::uint16_t>(keycode - 0x20);
    if (work == workstate::choosing) setmode5001();
    if (work == workstate::command) setcom5001();
  }
  reset_5001();
}
