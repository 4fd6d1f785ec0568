// Field codecs: pager addresses with their range rules, the decimal fields, and the hexadecimal,
// channel-frequency and model-number nibble codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "40VK/codec.h"
#include "40VK/config.h"
#include "tests/support/state.h"

namespace {

using rig::bits;

// Sets the entries of a bit array from '0' and '1'; a text longer than the array fails the test
// instead of writing past it.
template <std::size_t N>
void set_bits(std::uint8_t (&entries)[N], const std::string& s) {
  // ASSERT_LE needs a function returning void, and on failure it leaves only this helper; the
  // calling test goes on.
  ASSERT_LE(s.size(), N);
  // Entries past the end of a shorter text keep their old value, so a caller that needs the whole
  // array defined must pass a full-length text.
  for (std::size_t i = 0; i < s.size() && i < N; ++i) entries[i] = s[i] == '1' ? 1 : 0;
}

std::string seven(std::uint32_t n) {
  // Seven digits and the terminator fill the buffer exactly: 8 becomes "0000008". A number of
  // eight digits would be cut to its first seven.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%07u", n);
  return buf;
}

// ---- dpda_pn: range rules ----

struct RangeCase {
  const char* pn;
  // The exact return value expected of dpda_pn, 1 or 0, not just nonzero or zero.
  std::uint8_t valid;
};

// GoogleTest finds this by the argument's type and prints the number in place of the bytes of the
// struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.pn; }

class PnRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PnRange, AcceptsOnlyTheValidRangesAndWritesNothingOnRejection) {
  const RangeCase& c = GetParam();
  std::uint8_t datapn[18], frame[3];
  // 0xAA is neither 0 nor 1, so an entry that still holds it was not written. Rejection must leave
  // it everywhere; acceptance must leave it nowhere, which the limit of 1 below checks.
  std::memset(datapn, 0xAA, sizeof datapn);
  std::memset(frame, 0xAA, sizeof frame);
  EXPECT_EQ(dpda_pn(c.pn, datapn, frame), c.valid) << c.pn;
  if (c.valid == 0) {
    for (std::uint8_t e : datapn) EXPECT_EQ(e, 0xAA) << c.pn;
    for (std::uint8_t e : frame) EXPECT_EQ(e, 0xAA) << c.pn;
  } else {
    for (std::uint8_t e : datapn) EXPECT_LE(e, 1) << c.pn;
    for (std::uint8_t e : frame) EXPECT_LE(e, 1) << c.pn;
  }
}

// Each limit is tried from both sides. The rejected blocks begin at multiples of 8 and are eight
// numbers long, so each covers one 18-entry address with all its frames: 2007664 is 8 x 250958.
// 2097152 is 2 to the 21st, the first number that 18 + 3 bits cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Edges, PnRange,
    ::testing::Values(RangeCase{"0000000", 0}, RangeCase{"0000007", 0}, RangeCase{"0000008", 1},
                      RangeCase{"2007663", 1}, RangeCase{"2007664", 0}, RangeCase{"2007671", 0},
                      RangeCase{"2007672", 1}, RangeCase{"2045055", 1}, RangeCase{"2045056", 0},
                      RangeCase{"2045063", 0}, RangeCase{"2045064", 1}, RangeCase{"2097143", 1},
                      RangeCase{"2097144", 0}, RangeCase{"2097151", 0}, RangeCase{"2097152", 0},
                      RangeCase{"9999999", 0}));

// The edge cases touch only the ends of each block; this goes through the numbers between them
// too, and through 0 to 7, whose address part is zero.
TEST(PnRangeBlocks, EveryAddressOfTheTwoCodewordBlocksIsRejected) {
  std::uint8_t datapn[18] = {}, frame[3] = {};
  for (std::uint32_t n = 2007664; n <= 2007671; ++n)
    EXPECT_EQ(dpda_pn(seven(n).c_str(), datapn, frame), 0) << n;
  for (std::uint32_t n = 2045056; n <= 2045063; ++n)
    EXPECT_EQ(dpda_pn(seven(n).c_str(), datapn, frame), 0) << n;
  for (std::uint32_t n = 0; n <= 7; ++n) EXPECT_EQ(dpda_pn(seven(n).c_str(), datapn, frame), 0) << n;
}

// ---- dpda_pn and dadp_pn: worked examples ----

struct PnCase {
  const char* pn;
  const char* frame;    // entries 0, 1, 2
  // Most significant bit first: the number divided by 8, in 18 bits. The remainder goes into the
  // frame.
  const char* address;  // entries 0 to 17
};

void PrintTo(const PnCase& c, std::ostream* os) { *os << c.pn; }

class PnExample : public ::testing::TestWithParam<PnCase> {};

TEST_P(PnExample, EncodesToFrameAndAddressEntries) {
  const PnCase& c = GetParam();
  std::uint8_t datapn[18], frame[3];
  // The arrays start uninitialized, so the test must stop here if the number is refused, before
  // the entries are compared.
  ASSERT_EQ(dpda_pn(c.pn, datapn, frame), 1);
  EXPECT_EQ(bits(frame, 3), c.frame);
  EXPECT_EQ(bits(datapn, 18), c.address);
}

TEST_P(PnExample, DecodesBackToTheDigitsAndLeavesTheTerminatorAlone) {
  const PnCase& c = GetParam();
  std::uint8_t datapn[18], frame[3];
  set_bits(datapn, c.address);
  set_bits(frame, c.frame);
  char disp[8];
  // The filler shows whether the eighth character is written. As nothing then terminates the text,
  // the comparison below takes exactly seven characters.
  std::memset(disp, '#', sizeof disp);
  dadp_pn(datapn, frame, disp);
  EXPECT_EQ(std::string(disp, 7), c.pn);
  EXPECT_EQ(disp[7], '#');
}

// 2004005 is 8 x 250500 + 5: 250500 gives 111101001010000100 and 5 gives 101. 2004008 is 8 x
// 250501, so the last address entry changes and the frame returns to 000.
INSTANTIATE_TEST_SUITE_P(
    Worked, PnExample,
    ::testing::Values(PnCase{"2004000", "000", "111101001010000100"},
                      PnCase{"2004005", "101", "111101001010000100"},
                      PnCase{"2004008", "000", "111101001010000101"},
                      PnCase{"1234567", "111", "100101101011010000"},
                      PnCase{"0000008", "000", "000000000000000001"},
                      PnCase{"2097143", "111", "111111111111111110"}));

// The number shown for address and frame entries that all hold `entry`.
std::string shown_with_every_entry(std::uint8_t entry) {
  std::uint8_t datapn[18], frame[3];
  std::memset(datapn, entry, sizeof datapn);
  std::memset(frame, entry, sizeof frame);
  // dadp_pn writes seven digits and no terminator; the zero fill supplies the one that the
  // conversion to std::string needs.
  char disp[8] = {};
  dadp_pn(datapn, frame, disp);
  return disp;
}

// Decoding applies no range rule: 2097151 is a number that dpda_pn refuses.
TEST(DadpPn, AllOnesDecodeToTheLargest21BitNumber) { EXPECT_EQ(shown_with_every_entry(1), "2097151"); }

TEST(DadpPn, AnyNonzeroEntryCountsAsOneBit) {
  // A decoder array from outside may hold any byte in an entry; the result is still digits.
  EXPECT_EQ(shown_with_every_entry(0xFF), "2097151");

  std::uint8_t datapn[18], frame[3];
  char disp[8] = {};
  set_bits(datapn, "111101001010000100");
  // 0x80, and the 2 in the frame below, have their lowest bit clear, so a decoder that looked at
  // that bit alone would lose them. Frame 7, 0, 2 must read as 101, which is 5.
  for (std::uint8_t& e : datapn)
    if (e == 1) e = 0x80;
  frame[0] = 7;
  frame[1] = 0;
  frame[2] = 2;
  dadp_pn(datapn, frame, disp);
  EXPECT_STREQ(disp, "2004005");
}

TEST(DpdaPn, EveryValidNumberOfASampleRoundTrips) {
  std::uint8_t datapn[18], frame[3];
  char disp[8] = {};
  // The step is odd, so eight successive numbers go through all eight frame values. The bounds are
  // the smallest valid number and the first one refused at the top.
  for (std::uint32_t n = 8; n < 2097144; n += 997) {
    if ((n >= 2007664 && n <= 2007671) || (n >= 2045056 && n <= 2045063)) continue;
    const std::string pn = seven(n);
    ASSERT_EQ(dpda_pn(pn.c_str(), datapn, frame), 1) << pn;
    dadp_pn(datapn, frame, disp);
    ASSERT_EQ(std::string(disp), pn);
  }
}

TEST(DpdaPn, ReadsNoFurtherThanTheTerminatorOfAShortString) {
  std::uint8_t datapn[18], frame[3];
  // "20040" followed by the terminator reads as 2004000.
  const char shortpn[8] = {'2', '0', '0', '4', '0', '\0', '9', '9'};
  // The missing digits count as zeros in their own places, so the value is 2004000 and not 20040.
  // Reading on to the 9 in the seventh place would change the units digit and with it the entries.
  ASSERT_EQ(dpda_pn(shortpn, datapn, frame), 1);
  EXPECT_EQ(bits(datapn, 18), "111101001010000100");
  EXPECT_EQ(bits(frame, 3), "000");
}

TEST(Compadr, ComparesTheAddressFieldsOnly) {
  std::uint8_t a[18], fa[3], b[18], fb[3], c[18], fc[3];
  ASSERT_EQ(dpda_pn("2004000", a, fa), 1);
  ASSERT_EQ(dpda_pn("2004005", b, fb), 1);
  ASSERT_EQ(dpda_pn("2004008", c, fc), 1);
  // 2004000 and 2004005 share the address part 250500 and differ only in the frame, which compadr
  // is not given; 2004008 has the next address part.
  EXPECT_EQ(compadr(a, b), 1);
  EXPECT_EQ(compadr(a, c), 0);
  // A difference in the first or the last entry counts.
  std::uint8_t d[18];
  std::memcpy(d, a, 18);
  d[0] ^= 1;
  EXPECT_EQ(compadr(a, d), 0);
  // Copied afresh so that the last entry is the only difference.
  std::memcpy(d, a, 18);
  d[17] ^= 1;
  EXPECT_EQ(compadr(a, d), 0);
}

// ---- decimal codecs ----

TEST(Decimal, DigitsToValue) {
  EXPECT_EQ(dpda_lcdholdtime("255", 3), 255);
  EXPECT_EQ(dpda_lcdholdtime("999", 3), 999);
  EXPECT_EQ(dpda_lcdholdtime("005", 3), 5);
  EXPECT_EQ(dpda_lcdholdtime("43", 2), 43);
  EXPECT_EQ(dpda_lcdholdtime("439", 2), 43);  // only the first two characters count
  EXPECT_EQ(dpda_lcdholdtime("00", 2), 0);
  // ':' follows '9' in ASCII and so counts as ten: 10 x 10 + 0 = 100.
  EXPECT_EQ(dpda_lcdholdtime(":0", 2), 100);
}

TEST(Decimal, HoldTimeToDigitsKeepsTheTerminator) {
  // The four bytes include the terminator. dadp_lcdholdtime replaces just the three characters
  // before it, which the '#' put in its place further down confirms.
  std::memcpy(lcdholdtime, "xyz", 4);
  dadp_lcdholdtime(0);
  EXPECT_STREQ(lcdholdtime, "000");
  dadp_lcdholdtime(255);
  EXPECT_STREQ(lcdholdtime, "255");
  dadp_lcdholdtime(5);
  EXPECT_STREQ(lcdholdtime, "005");
  lcdholdtime[3] = '#';
  dadp_lcdholdtime(109);
  EXPECT_EQ(std::string(lcdholdtime, 4), "109#");
}

TEST(Decimal, ContrastAndFolderLengthToDigits) {
  std::memcpy(lcdcontbase, "xx", 3);
  dadp_lcdcontbase(8);
  EXPECT_STREQ(lcdcontbase, "08");
  dadp_lcdcontbase(63);
  EXPECT_STREQ(lcdcontbase, "63");

  std::memcpy(pubbox[3].length, "xx", 3);
  // A neighbour with a value of its own shows that only the folder asked for is written.
  std::memcpy(pubbox[4].length, "77", 3);
  dadp_pboxlength(7, 3);
  EXPECT_STREQ(pubbox[3].length, "07");
  EXPECT_STREQ(pubbox[4].length, "77");
  // The tens are not reduced to one digit: 100 has ten of them, and '0' + 10 is ':'. The decoder
  // takes this back to 100, so a length of 100 survives in two characters.
  dadp_pboxlength(100, 3);
  EXPECT_STREQ(pubbox[3].length, ":0");
  EXPECT_EQ(dpda_lcdholdtime(pubbox[3].length, 2), 100);
}

// ---- nibble codes ----

TEST(Nibbles, PackedToCharacterTables) {
  // In each table the position is the nibble's value, so a space at position 15 means that nibble
  // F is shown as a space.
  const char* hex = "0123456789ABCDEF";
  const char* model = "0123456789ABCDE ";
  const char* chan = "0123456789    . ";
  for (int n = 0; n < 16; ++n) {
    // The other nibble holds 15 - n, which never equals n, so a mix-up of the halves shows: for n
    // = 3 the bytes are 0x3C and 0xC3.
    const auto high = static_cast<std::uint8_t>(n << 4 | (15 - n));
    const auto low = static_cast<std::uint8_t>((15 - n) << 4 | n);
    EXPECT_EQ(b4_to_c1(high, 'H'), hex[n]) << n;
    EXPECT_EQ(b4_to_c1(low, 'L'), hex[n]) << n;
    EXPECT_EQ(dadp_modelnum(high, 'H'), model[n]) << n;
    EXPECT_EQ(dadp_modelnum(low, 'L'), model[n]) << n;
    EXPECT_EQ(dadp_chanfreq(high, 'H'), chan[n]) << n;
    EXPECT_EQ(dadp_chanfreq(low, 'L'), chan[n]) << n;
    // Any selector other than 'H' means the low nibble.
    EXPECT_EQ(b4_to_c1(low, 'h'), hex[n]) << n;
  }
  EXPECT_EQ(b4_to_c1(0xFC, 'H'), 'F');
  EXPECT_EQ(b4_to_c1(0xFC, 'L'), 'C');
  EXPECT_EQ(dadp_chanfreq(0x1E, 'H'), '1');
  EXPECT_EQ(dadp_chanfreq(0x1E, 'L'), '.');
  EXPECT_EQ(dadp_chanfreq(0xAB, 'H'), ' ');
  EXPECT_EQ(dadp_chanfreq(0xAB, 'L'), ' ');
  EXPECT_EQ(dadp_modelnum(0xF1, 'H'), ' ');
  EXPECT_EQ(dadp_modelnum(0xF1, 'L'), '1');
}

struct PairCase {
  const char* c;
  // An int, so that -1 lies outside the values a byte can take.
  int hex;  // -1 where the hexadecimal codec is never given these characters
  std::uint8_t model, chan;
};

void PrintTo(const PairCase& p, std::ostream* os) { *os << '"' << p.c << '"'; }

class CharPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(CharPairs, TwoCharactersToAByte) {
  const PairCase& p = GetParam();
  EXPECT_EQ(dpda_modelnum(p.c), p.model) << p.c;
  EXPECT_EQ(dpda_chanfreq(p.c), p.chan) << p.c;
  if (p.hex >= 0) {
    EXPECT_EQ(c2_to_b8(p.c), p.hex) << p.c;
  }
}

// A character outside a codec's set becomes its code for a space: F for the model number, C for
// the channel frequency. So "1." gives 0x1F in the first, while the second has E for the point and
// gives 0x1E. 'G' and '/' lie just outside the ranges 'A' to 'F' and '0' to '9'; lower-case 'a' is
// no hexadecimal digit here.
INSTANTIATE_TEST_SUITE_P(
    Tables, CharPairs,
    ::testing::Values(PairCase{"FC", 0xFC, 0xFC, 0xCC}, PairCase{"12", 0x12, 0x12, 0x12},
                      PairCase{"09", 0x09, 0x09, 0x09}, PairCase{"90", 0x90, 0x90, 0x90},
                      PairCase{"AB", 0xAB, 0xAB, 0xCC}, PairCase{"DE", 0xDE, 0xDE, 0xCC},
                      PairCase{"FF", 0xFF, 0xFF, 0xCC}, PairCase{"F1", 0xF1, 0xF1, 0xC1},
                      PairCase{"1.", -1, 0x1F, 0x1E}, PairCase{"  ", -1, 0xFF, 0xCC},
                      PairCase{".5", -1, 0xF5, 0xE5}, PairCase{"G/", -1, 0xFF, 0xCC},
                      PairCase{"a9", -1, 0xF9, 0xC9}));

TEST(HexPair, CharactersOutsideTheHexDigitsCountAsZero) {
  EXPECT_EQ(c2_to_b8("G1"), 0x01);
  EXPECT_EQ(c2_to_b8("1 "), 0x10);
  // Where char is signed, \x80 is a negative value; it too must count as zero.
  EXPECT_EQ(c2_to_b8("a\x80"), 0x00);
  EXPECT_EQ(c2_to_b8("2B"), 0x2B);
  EXPECT_EQ(c2_to_b8("2D"), 0x2D);
  EXPECT_EQ(c2_to_b8("2A"), 0x2A);
}

TEST(HexPair, EveryByteRoundTripsThroughItsTwoCharacters) {
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    // There is no terminator, so c2_to_b8 must read exactly two characters.
    const char c[2] = {b4_to_c1(b, 'H'), b4_to_c1(b, 'L')};
    EXPECT_EQ(c2_to_b8(c), b);
  }
}

// `text` packed two characters to a byte by `pack` and shown again by `show`.
template <class Pack, class Show>
std::string packed_and_shown(const std::string& text, Pack pack, Show show) {
  std::string back;
  // Comparing i + 1 with the size keeps an empty text out of the loop, where size() - 1 would wrap
  // round. An unpaired last character is dropped.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const std::uint8_t b = pack(text.c_str() + i);
    back += show(b, 'H');
    back += show(b, 'L');
  }
  return back;
}

TEST(RoundTrips, ChannelFrequencyAndModelNumber) {
  for (const char* f : {"00000000", "1.5 . 99", "        ", "........", "439.1250"})
    EXPECT_EQ(packed_and_shown(f, dpda_chanfreq, dadp_chanfreq), f);
  // No sample contains an 'F': it packs to nibble F, which is shown as a space, so it would not
  // come back.
  for (const char* m : {"123ABC", "      ", "E0D 9A", "000000"})
    EXPECT_EQ(packed_and_shown(m, dpda_modelnum, dadp_modelnum), m);
  // Channel nibbles A, B, D and F show as spaces and are rewritten as C.
  for (int n : {0xA, 0xB, 0xD, 0xF}) {
    const auto b = static_cast<std::uint8_t>(n << 4 | n);
    const char c[2] = {dadp_chanfreq(b, 'H'), dadp_chanfreq(b, 'L')};
    EXPECT_EQ(dpda_chanfreq(c), 0xCC);
  }
}

}  // namespace
