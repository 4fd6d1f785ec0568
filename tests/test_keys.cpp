// Terminal input as BIOS key codes: US-keyboard scan codes with their characters, control keys as
// under DOS, and the cursor, page and function keys.
#include <curses.h>
#include <gtest/gtest.h>

#include "console/keys.h"
#include "console/terminal.h"

namespace {

TEST(Keys, PrintableCharactersCarryTheirUsScanCodes) {
  // The high byte is the scan code and the low byte the character, so 'y' is 0x15 with 0x79. A
  // shifted character keeps its key's scan code: 'Y' is 0x15 with 0x59.
  const struct { char ch; std::uint16_t code; } cases[] = {
      {'y', 0x1579}, {'Y', 0x1559}, {'.', 0x342E}, {' ', 0x3920}, {'1', 0x0231}, {'!', 0x0221},
      {'0', 0x0B30}, {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'m', 0x326D}, {'p', 0x1970},
      {'l', 0x266C}, {'-', 0x0C2D}, {'=', 0x0D3D}, {'[', 0x1A5B}, {'}', 0x1B7D}, {';', 0x273B},
      {'"', 0x2822}, {'`', 0x2960}, {'~', 0x297E}, {'\\', 0x2B5C}, {',', 0x332C}, {'/', 0x352F},
      {'?', 0x353F}, {'@', 0x0340}, {'^', 0x075E}, {')', 0x0B29}, {'_', 0x0C5F}, {'+', 0x0D2B}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ascii_key(c.ch), c.code) << "'" << c.ch << "'";
    // With false as second argument, bios_code takes a plain character and must agree with
    // ascii_key.
    EXPECT_EQ(platform::bios_code(c.ch, false), c.code) << "'" << c.ch << "'";
  }
}

TEST(Keys, EveryPrintableCharacterHasAScanCode) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    const std::uint16_t k = platform::ascii_key(static_cast<char>(c));
    EXPECT_EQ(k & 0xFF, c);
    // A zero high byte would mean the character has no key in the table.
    EXPECT_NE(k >> 8, 0) << "character " << c;
  }
}

TEST(Keys, ControlKeysAreKeys) {
  // 0x08 and 0x7F both give Backspace, 0x0E08, while 0x0A and 0x0D share scan code 0x1C but keep
  // their own low bytes.
  const struct { int ch; std::uint16_t code; } cases[] = {
      {0x0D, 0x1C0D}, {0x08, 0x0E08}, {0x7F, 0x0E08}, {0x09, 0x0F09}, {0x1B, 0x011B},
      {0x03, 0x2E03}, {0x01, 0x1E01}, {0x1A, 0x2C1A}, {0x0A, 0x1C0A}};
  for (const auto& c : cases) EXPECT_EQ(platform::bios_code(c.ch, false), c.code) << c.ch;
}

TEST(Keys, CursorPageAndFunctionKeys) {
  // Keys without a character have a zero low byte. KEY_C1 shares scan code 0x4F with KEY_END but
  // carries '1' (0x31).
  const struct { int key; std::uint16_t code; } cases[] = {
      {KEY_UP, 0x4800},    {KEY_DOWN, 0x5000},  {KEY_LEFT, 0x4B00},  {KEY_RIGHT, 0x4D00},
      {KEY_PPAGE, 0x4900}, {KEY_NPAGE, 0x5100}, {KEY_F(1), 0x3B00},  {KEY_F(2), 0x3C00},
      {KEY_F(3), 0x3D00},  {KEY_F(4), 0x3E00},  {KEY_F(10), 0x4400}, {KEY_HOME, 0x4700},
      {KEY_END, 0x4F00},   {KEY_DC, 0x5300},    {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D},
      {KEY_C1, 0x4F31}};
  for (const auto& c : cases) EXPECT_EQ(platform::bios_code(c.key, true), c.code) << c.key;
  // A curses key with no BIOS counterpart, here the mouse, gives 0.
  EXPECT_EQ(platform::bios_code(KEY_MOUSE, true), 0);
}

}  // namespace
