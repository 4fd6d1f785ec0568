// What the terminal front end draws for code page 437 where the locale cannot show it, and when it
// draws at all.
#include <gtest/gtest.h>

#include "console/platform.h"
#include "console/terminal.h"

namespace {

// The frame and the separators of every page: corners, edges and the ends of the separators
// become the matching characters of the line-drawing set.
TEST(Cp437Fallback, TheFrameAndSeparatorsBecomeLineDrawingCharacters) {
  const struct { std::uint8_t ch; char line; const char* what; } cases[] = {
      {0xC9, 'l', "double top-left corner"},     {0xBB, 'k', "double top-right corner"},
      {0xC8, 'm', "double bottom-left corner"},  {0xBC, 'j', "double bottom-right corner"},
      {0xCD, 'q', "double horizontal"},          {0xBA, 'x', "double vertical"},
      {0xCC, 't', "double separator, left end"}, {0xB9, 'u', "double separator, right end"},
      {0xC7, 't', "single separator, left end"}, {0xB6, 'u', "single separator, right end"},
      {0xC4, 'q', "single horizontal"},          {0xC5, 'n', "single cross"},
      {0xCA, 'v', "double tee up"},              {0xD1, 'w', "tee down"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::cp437_fallback(c.ch).line, c.line) << c.what;
}

TEST(Cp437Fallback, EverythingElseBecomesItsNearestAscii) {
  const struct { std::uint8_t ch; char ascii; } cases[] = {
      {'A', 'A'}, {0x82, 'e'}, {0x80, 'C'}, {0x9A, 'U'}, {0xA4, 'n'}, {0xE1, 'B'},
      {0xF8, 'o'}, {0xF1, '+'}, {0xDB, '#'}, {0xB0, '#'}, {0x01, ' '},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::cp437_fallback(c.ch).ascii, c.ascii) << int{c.ch};
    EXPECT_EQ(platform::cp437_fallback(c.ch).line, 0) << int{c.ch};
  }
  // No byte falls back to nothing.
  for (int ch = 0x20; ch <= 0xFF; ++ch) {
    const char a = platform::cp437_fallback(static_cast<std::uint8_t>(ch)).ascii;
    EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << ch;
  }
}

// The terminal draws only a screen it has not shown: a change of one cell or of the cursor is a
// change, writing the same again is none, and a resize makes it draw again.
TEST(ShownScreen, ChangedOnlyWhenACellOrTheCursorChanged) {
  platform::Screen s;
  platform::ShownScreen shown;
  EXPECT_TRUE(shown.changed(s));
  EXPECT_FALSE(shown.changed(s));
  s.cell[23][1] = platform::Cell{'x', 0x07};
  EXPECT_TRUE(shown.changed(s));
  s.cell[23][1] = platform::Cell{'x', 0x07};
  EXPECT_FALSE(shown.changed(s));
  s.cell[23][1].attr = 0x0E;
  EXPECT_TRUE(shown.changed(s));
  s.cursor_column = 17;
  EXPECT_TRUE(shown.changed(s));
  shown.forget();
  EXPECT_TRUE(shown.changed(s));
}

}  // namespace
