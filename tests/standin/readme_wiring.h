// The adapter's default wirings as the README's tables show them, copied here by hand for the
// stand-ins: they wire the simulated adapter to their pins from this copy, never from the
// program's own pin mapping (ports/ftdi_wiring.*, ports/gpio_wiring.*), so that a wrong pin in
// the program shows in every end-to-end test instead of being taken by both sides alike. This is
// the one intended second copy of the tables; tests/test_standin_wiring.cpp holds it against the
// README.
#pragma once

#include <cstdint>

namespace standin::wiring {

// A row of a table as the README writes it: where the line is (an FT232H pin, "AD4", or a GPIO
// line, "27"), the adapter line, its level at rest ("high", "low"; empty for an input) and its
// pin on the parallel port.
struct Row {
  const char* place;
  const char* line;
  const char* rest;
  int port_pin;
};

// "### On an FT232H", without the pins that carry nothing.
inline constexpr Row ftdi_rows[] = {
    {"AD2", "SDA in", "", 10},           {"AD4", "SCL", "high", 3},
    {"AD5", "SDA out", "high", 4},       {"AD6", "decoder data", "", 11},
    {"AD7", "power", "", 12},            {"AC0", "reset", "high", 2},
    {"AC1", "clock", "low", 5},          {"AC2", "data_enable", "high", 6},
    {"AC3", "write_data", "high", 7},    {"AC4", "mhz_enable", "low", 8},
    {"AC5", "p09", "high", 9},           {"AC6", "p16", "low", 16},
};

// "### On a Raspberry Pi's GPIO header", by GPIO line, without the ground pins.
inline constexpr Row gpio_rows[] = {
    {"17", "reset", "high", 2},       {"27", "SCL", "high", 3},
    {"22", "SDA out", "high", 4},     {"23", "clock", "low", 5},
    {"24", "data_enable", "high", 6}, {"25", "write_data", "high", 7},
    {"5", "SDA in", "", 10},          {"6", "decoder data", "", 11},
    {"12", "mhz_enable", "low", 8},   {"13", "power", "", 12},
    {"16", "p09", "high", 9},         {"26", "p16", "low", 16},
};

// The PC parallel port's pins that the adapter uses, as the port's registers hold them: pins 2-9
// are bits 0-7 of the data register (0x378), pin 16 bit 2 of the control register (0x37A), and
// pins 12, 10 and 11 bits 5, 6 and 7 of the status register (0x379), pin 11 inverted there.
struct PortPin {
  int pin;
  std::uint16_t reg;
  std::uint8_t bit;
  bool inverted;
  bool input;
};

inline constexpr PortPin port_pins[] = {
    {2, 0x378, 0, false, false},  {3, 0x378, 1, false, false}, {4, 0x378, 2, false, false},
    {5, 0x378, 3, false, false},  {6, 0x378, 4, false, false}, {7, 0x378, 5, false, false},
    {8, 0x378, 6, false, false},  {9, 0x378, 7, false, false}, {16, 0x37A, 2, false, false},
    {12, 0x379, 5, false, true},  {10, 0x379, 6, false, true}, {11, 0x379, 7, true, true},
};

// The parallel port's pin `pin`; null for one the adapter does not use.
constexpr const PortPin* port_pin(int pin) {
  for (const PortPin& p : port_pins)
    if (p.pin == pin) return &p;
  return nullptr;
}

}  // namespace standin::wiring
