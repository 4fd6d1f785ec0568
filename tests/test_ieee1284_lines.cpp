// The PC registers against libieee1284's line values, bit by bit: each register bit is the pin
// that the PC port's pin table gives it, inverted where the port inverts it, and bits that are no
// line never reach libieee1284.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ports/ieee1284_lines.h"

namespace {

namespace lines = platform::ieee1284;

struct Bit {
  const char* line;
  int pin;
  std::uint8_t mask;  // the same bit in the register and in libieee1284's value
  bool inverted;      // a set register bit is a low pin
};

// The PC parallel port's pins by register (DB-25).
constexpr Bit data_bits[] = {
    {"D0", 2, 0x01, false}, {"D1", 3, 0x02, false}, {"D2", 4, 0x04, false},
    {"D3", 5, 0x08, false}, {"D4", 6, 0x10, false}, {"D5", 7, 0x20, false},
    {"D6", 8, 0x40, false}, {"D7", 9, 0x80, false},
};
constexpr Bit status_bits[] = {
    {"nFault", 15, 0x08, false}, {"Select", 13, 0x10, false}, {"PError", 12, 0x20, false},
    {"nAck", 10, 0x40, false},   {"Busy", 11, 0x80, true},
};
constexpr Bit control_bits[] = {
    {"nStrobe", 1, 0x01, true},
    {"nAutoFd", 14, 0x02, true},
    {"nInit", 16, 0x04, false},
    {"nSelectIn", 17, 0x08, true},
};

template <std::size_t N>
std::uint8_t line_mask(const Bit (&bits)[N]) {
  std::uint8_t m = 0;
  for (const Bit& b : bits) m = static_cast<std::uint8_t>(m | b.mask);
  return m;
}

// Every register byte gives every line its level, and nothing else.
template <std::size_t N>
void check_register_to_lines(const Bit (&bits)[N], std::uint8_t (*to_lines)(std::uint8_t)) {
  for (int reg = 0; reg < 256; ++reg) {
    const std::uint8_t got = to_lines(static_cast<std::uint8_t>(reg));
    for (const Bit& b : bits) {
      const bool high = ((reg & b.mask) != 0) != b.inverted;
      ASSERT_EQ((got & b.mask) != 0, high)
          << b.line << " (pin " << b.pin << ") for register 0x" << std::hex << reg;
    }
    ASSERT_EQ(got & ~line_mask(bits) & 0xFF, 0) << "a bit that is no line, register 0x" << std::hex
                                                << reg;
  }
}

// Every set of line levels reads as its register byte; the register's other bits read 0.
template <std::size_t N>
void check_lines_to_register(const Bit (&bits)[N], std::uint8_t (*to_register)(std::uint8_t)) {
  for (int levels = 0; levels < 256; ++levels) {
    const std::uint8_t got = to_register(static_cast<std::uint8_t>(levels));
    for (const Bit& b : bits) {
      const bool set = ((levels & b.mask) != 0) != b.inverted;
      ASSERT_EQ((got & b.mask) != 0, set)
          << b.line << " (pin " << b.pin << ") for line levels 0x" << std::hex << levels;
    }
    ASSERT_EQ(got & ~line_mask(bits) & 0xFF, 0) << "line levels 0x" << std::hex << levels;
  }
}

TEST(Ieee1284Lines, DataRegisterIsTheDataLinesAsTheyAre) {
  check_register_to_lines(data_bits, lines::data_lines_of);
  check_lines_to_register(data_bits, lines::data_register_of);
}

TEST(Ieee1284Lines, StatusRegisterHasBusyInverted) {
  check_register_to_lines(status_bits, lines::status_lines_of);
  check_lines_to_register(status_bits, lines::status_register_of);
}

TEST(Ieee1284Lines, ControlRegisterHasStrobeAutoFdAndSelectInInverted) {
  check_register_to_lines(control_bits, lines::control_lines_of);
  check_lines_to_register(control_bits, lines::control_register_of);
}

// The adapter's own lines, as its drivers see them in the registers.
TEST(Ieee1284Lines, TheAdaptersLines) {
  struct Case {
    std::string what;
    std::uint8_t got, want;
  };
  const Case cases[] = {
      // Control register bit 2 is p16 on pin 16 (nInit), the same level in both.
      {"p16 high", lines::control_lines_of(0x04), lines::control_ninit | lines::control_inverted},
      {"p16 low", lines::control_lines_of(0x00), lines::control_inverted},
      {"the BIOS's control byte 0x0C", lines::control_lines_of(0x0C),
       lines::control_ninit | lines::control_nstrobe | lines::control_nautofd},
      // Status bit 7 set is pin 11 low: the decoder's data bit read as 1.
      {"pin 11 low", lines::status_register_of(lines::status_perror | lines::status_nack),
       0x80 | 0x20 | 0x40},
      {"pin 11 high", lines::status_register_of(lines::status_busy), 0x00},
      // Pin 10 (SDA) and pin 12 (power) as they are.
      {"only SDA high", lines::status_register_of(lines::status_nack | lines::status_busy), 0x40},
      {"only the supply", lines::status_register_of(lines::status_perror | lines::status_busy),
       0x20},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
