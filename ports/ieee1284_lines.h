// The PC parallel port's three registers against the IEEE 1284 line values that libieee1284 reads
// and writes. The PC port presents some lines inverted: in the status register (0x379) Busy, in
// the control register (0x37A) nStrobe, nAutoFd and nSelectIn, so a set register bit is a low
// line there. libieee1284 works in line levels instead (a set bit is a high line), and the data
// register (0x378) is the same in both. A wrong inversion here drives the adapter's p16 or reads
// the decoder's data backwards on real hardware while every simulated test still passes, which is
// why these functions are tested bit by bit against the pin table.
#pragma once

#include <cstdint>

#include "console/adapter_lines.h"

namespace platform::ieee1284 {

// Status lines, in register 0x379 and in libieee1284's status value alike (bits 0-2 are none).
inline constexpr std::uint8_t status_nfault = 0x08;  // pin 15
inline constexpr std::uint8_t status_select = 0x10;  // pin 13
inline constexpr std::uint8_t status_perror = 0x20;  // pin 12
inline constexpr std::uint8_t status_nack = 0x40;    // pin 10
inline constexpr std::uint8_t status_busy = 0x80;    // pin 11
inline constexpr std::uint8_t status_lines = 0xF8;
inline constexpr std::uint8_t status_inverted = status_busy;

// Control lines, in register 0x37A and in libieee1284's control value alike (bits 4-7 of the
// register are the port's interrupt enable and data direction, no lines).
inline constexpr std::uint8_t control_nstrobe = 0x01;    // pin 1
inline constexpr std::uint8_t control_nautofd = 0x02;    // pin 14
inline constexpr std::uint8_t control_ninit = 0x04;      // pin 16
inline constexpr std::uint8_t control_nselectin = 0x08;  // pin 17
inline constexpr std::uint8_t control_lines = 0x0F;
inline constexpr std::uint8_t control_inverted =
    control_nstrobe | control_nautofd | control_nselectin;

// The data lines D0-D7 (pins 2-9) are the data register's bits as they are.
constexpr std::uint8_t data_lines_of(std::uint8_t data_register) { return data_register; }
constexpr std::uint8_t data_register_of(std::uint8_t lines) { return lines; }

// What the port's status register reads for the status lines at these levels.
constexpr std::uint8_t status_register_of(std::uint8_t lines) {
  return static_cast<std::uint8_t>((lines & status_lines) ^ status_inverted);
}
constexpr std::uint8_t status_lines_of(std::uint8_t status_register) {
  return static_cast<std::uint8_t>((status_register & status_lines) ^ status_inverted);
}

// The control line levels that a control register byte sets, and back.
constexpr std::uint8_t control_lines_of(std::uint8_t control_register) {
  return static_cast<std::uint8_t>((control_register & control_lines) ^ control_inverted);
}
constexpr std::uint8_t control_register_of(std::uint8_t lines) {
  return static_cast<std::uint8_t>((lines & control_lines) ^ control_inverted);
}

// The adapter's lines are inverted in their registers exactly where the PC port inverts a line.
constexpr bool adapter_inversions_agree() {
  for (const adapter::Line* l : adapter::lines) {
    std::uint8_t inverted = 0;
    if (l->reg == adapter::status_register) inverted = status_inverted;
    if (l->reg == adapter::control_register) inverted = control_inverted;
    if (((inverted & l->mask()) != 0) != l->inverted) return false;
  }
  return true;
}
static_assert(adapter_inversions_agree());

}  // namespace platform::ieee1284
