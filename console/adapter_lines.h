// The programming adapter's lines, named once: for each line the register of the PC parallel port
// that holds it, its bit there, its pin on the DB-25 connector, whether the program drives it or
// reads it, its level at rest, and whether the port shows the pin inverted in the register. The
// drivers' line operations, the port layer, the libieee1284 port, the simulated adapter, its
// traces and its signal events take every register and mask from here, and a back end that
// reaches the adapter in another way (a USB bridge, GPIO pins) maps these same lines.
//
// The drivers work in register bits, not pin levels: read_data's 1 is its register bit set,
// which is pin 11 low.
#pragma once

#include <cstdint>

namespace adapter {

// The PC's first parallel port and its three registers.
inline constexpr std::uint16_t port_base = 0x378;
inline constexpr std::uint16_t data_register = port_base;         // written: D0-D7
inline constexpr std::uint16_t status_register = port_base + 1;   // read
inline constexpr std::uint16_t control_register = port_base + 2;  // written: bit 2 only

enum class Direction : std::uint8_t { out, in };
// An input has no rest level: the pager drives it.
enum class Rest : std::uint8_t { none, low, high };

struct Line {
  const char* name;
  Direction direction;
  std::uint16_t reg;
  std::uint8_t bit;  // 0-7
  std::uint8_t pin;
  Rest rest;
  bool inverted;  // a set register bit is a low pin

  constexpr std::uint8_t mask() const { return static_cast<std::uint8_t>(1u << bit); }
};

// The EEPROM's lines. reset is low while the program holds the two-wire bus; SDA high lets the
// EEPROM drive the bus, which SDA_in reads back.
inline constexpr Line reset{"reset", Direction::out, data_register, 0, 2, Rest::high, false};
inline constexpr Line scl{"SCL", Direction::out, data_register, 1, 3, Rest::high, false};
inline constexpr Line sda{"SDA", Direction::out, data_register, 2, 4, Rest::high, false};
// The decoder's lines.
inline constexpr Line clock{"clock", Direction::out, data_register, 3, 5, Rest::low, false};
inline constexpr Line data_enable{
    "data_enable", Direction::out, data_register, 4, 6, Rest::high, false};
inline constexpr Line write_data{
    "write_data", Direction::out, data_register, 5, 7, Rest::high, false};
inline constexpr Line mhz_enable{
    "mhz_enable", Direction::out, data_register, 6, 8, Rest::low, false};
inline constexpr Line p09{"p09", Direction::out, data_register, 7, 9, Rest::high, false};
inline constexpr Line p16{"p16", Direction::out, control_register, 2, 16, Rest::low, false};
// The inputs: the EEPROM's data, the decoder's data (low is a 1 bit), the pager's supply.
inline constexpr Line sda_in{"SDA_in", Direction::in, status_register, 6, 10, Rest::none, false};
inline constexpr Line decoder_data{
    "decoder_data", Direction::in, status_register, 7, 11, Rest::none, true};
inline constexpr Line power{"power", Direction::in, status_register, 5, 12, Rest::none, false};

// Every line: the outputs by register and bit, then the inputs.
inline constexpr const Line* lines[] = {&reset,      &scl,        &sda, &clock, &data_enable,
                                        &write_data, &mhz_enable, &p09, &p16,   &sda_in,
                                        &decoder_data, &power};

// The register bit of `line` for its pin at the level `high`: its mask or 0.
constexpr std::uint8_t bit_for(const Line& line, bool high) {
  return high != line.inverted ? line.mask() : 0;
}

// The level of `line`'s pin in a byte of its register.
constexpr bool level_in(const Line& line, std::uint8_t register_byte) {
  return ((register_byte & line.mask()) != 0) != line.inverted;
}

// The bits of register `reg` that are the adapter's lines.
constexpr std::uint8_t lines_of(std::uint16_t reg) {
  std::uint8_t m = 0;
  for (const Line* l : lines)
    if (l->reg == reg) m = static_cast<std::uint8_t>(m | l->mask());
  return m;
}

// Register `reg`'s output lines at rest, as a register byte (other bits 0).
constexpr std::uint8_t rest_of(std::uint16_t reg) {
  std::uint8_t b = 0;
  for (const Line* l : lines)
    if (l->reg == reg && l->direction == Direction::out)
      b = static_cast<std::uint8_t>(b | bit_for(*l, l->rest == Rest::high));
  return b;
}

// True for a register that holds the adapter's lines.
constexpr bool is_register(std::uint16_t reg) {
  return reg == data_register || reg == status_register || reg == control_register;
}

}  // namespace adapter
