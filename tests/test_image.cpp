// The pager memory image and the decoder arrays: the default image byte by byte, the address,
// duplicate and frame rules with their result codes, carried bytes and bits, the folder slot
// ranges, decoding, and a round trip over random configurations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "40VK/codec.h"
#include "40VK/config.h"
#include "40VK/image.h"
#include "tests/support/rig.h"
#include "tests/support/state.h"

namespace {

using rig::bits;
using rig::built_to_read_side;
using rig::set_pn;

// Both ends of the range are included, so hex(databufout, 20, 21) gives two bytes. The buffer
// holds exactly one byte's output: two digits, the space and the terminator. The last space is
// taken off so that the expected strings can end on a digit.
std::string hex(const std::uint8_t* bytes, int first, int last) {
  std::string s;
  char b[4];
  for (int i = first; i <= last; ++i) {
    std::snprintf(b, sizeof b, "%02X ", bytes[i]);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Writes the two characters that the build turns back into a slot count, and leaves the terminator
// in length[2] alone. A length of 7 becomes "07". The tests pass 1 to 99; 100 would give ':' as
// the first character, since '0' + 10 is ':'.
void set_length(int k, int v) {
  pubbox[k].length[0] = static_cast<char>('0' + v / 10);
  pubbox[k].length[1] = static_cast<char>('0' + v % 10);
}

// Every configuration item that an image carries, one per line, for comparing whole
// configurations with a readable difference.
std::string describe() {
  std::ostringstream o;
  // The number is cut at its first NUL by c_str(), and its byte 7 is printed apart as "nul", so a
  // lost terminator shows as a value other than 0. The casts to int make the one-byte items print
  // as numbers and not as characters.
  for (int a = 0; a < 4; ++a)
    o << "address " << a << ": " << std::string(address[a].pn, 8).c_str() << " msgtype "
      << int(address[a].msgtype) << " pnenable " << int(address[a].pnenable) << " disp "
      << int(address[a].disptypea) << int(address[a].disptypeb) << int(address[a].disptypec)
      << int(address[a].disptyped) << " nul " << int(address[a].pn[7]) << "\n";
  for (int k = 0; k < 16; ++k)
    o << "folder " << k << ": [" << std::string(pubbox[k].title, 10) << "] ["
      << std::string(pubbox[k].length, 3) << "] active " << int(pubbox[k].active) << "\n";
  // The counts here and below include the terminator's position, so text that runs over its end
  // makes the two descriptions differ as well.
  o << "hello [" << std::string(hellomsg, 21) << "]\n";
  for (const char* t : {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone})
    o << "tone [" << std::string(t, 5) << "]\n";
  o << "holdtime [" << std::string(lcdholdtime, 4) << "] contrast ["
    << std::string(lcdcontbase, 3) << "]\n";
  o << "channel [" << std::string(channelfreq, 9) << "] model [" << std::string(modelnum, 7)
    << "]\n";
  o << "alert " << int(alerttime) << " msgdisp " << int(msgdisptime) << " lowcelldelay "
    << int(lowcelldelay) << " numchar " << int(numchar) << " charset " << int(charset)
    << " baud " << int(baudrate) << " remind " << int(remindalt) << " autospacing "
    << int(autospacing) << " urgent " << int(urgcalltype) << " repeat " << int(repeatcall)
    << " date " << int(dateformat) << " menulan " << int(menulan) << " pubcallno "
    << int(pubcallno) << " pboxmode " << int(pboxmode) << " callend " << int(callend)
    << " recestime " << int(recestime) << "\n";
  // The decode does not replace the speed and the three header items. They are listed so that a
  // decode that did touch them would show in the comparison.
  o << "speed " << int(syncdelay) << " heads [" << std::string(chihead, 3)
    << std::string(enghead, 3) << std::string(clrhead, 3) << "]\n";
  return o.str();
}

// Overwrites every item that a decode replaces, keeping the terminators, so that a decode that
// misses an item shows.
void scramble() {
  for (auto& a : address) {
    // Only the seven digits are overwritten, with a character that is no digit. The NUL in pn[7]
    // must stay, because the decode is compared with its terminator and other code reads the field
    // as a string.
    std::memset(a.pn, 'x', 7);
    a.msgtype = a.pnenable = a.disptypea = a.disptypeb = a.disptypec = a.disptyped = 0x77;
  }
  for (auto& p : pubbox) {
    std::memset(p.title, 'x', 9);
    std::memset(p.length, 'x', 2);
    p.active = 0x77;
  }
  std::memset(hellomsg, 'x', 20);
  for (char* t : {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone}) std::memset(t, 'x', 4);
  std::memset(lcdholdtime, 'x', 3);
  std::memset(lcdcontbase, 'x', 2);
  std::memset(channelfreq, 'x', 8);
  std::memset(modelnum, 'x', 6);
  // 0x77 lies outside the values that the tests give these items, so an item that the decode
  // forgets cannot pass for a decoded one. recestime belongs here too, since the decode sets it
  // from entries 9 and 10 of array 3.
  for (std::uint8_t* item : {&alerttime, &msgdisptime, &lowcelldelay, &numchar, &charset, &baudrate,
                             &remindalt, &autospacing, &urgcalltype, &repeatcall, &dateformat,
                             &menulan, &pubcallno, &pboxmode, &callend, &recestime})
    *item = 0x77;
}

class Image : public rig::RigTest {
 protected:
  // The configuration, the buffers and the decoder arrays are globals that outlive a test.
  // Starting from initram() gives each test the default configuration, so a case need only set
  // what it is about.
  void SetUp() override { initram(); }
};

// ---- the default image ----

TEST_F(Image, DefaultConfigurationGivesTheListedImageAndArrays) {
  // Sets the fixed entries of array 3 that chk5001rarray3 looks for. It goes before the build,
  // which then adds the entries that depend on the configuration.
  deflt5001warray3();
  ASSERT_EQ(conv_databufout(), encode::ok);

  std::uint8_t expected[256] = {};  // carried bytes come from an all-zero databufin
  const std::uint8_t b14_39[] = {0xFF, 0xFC, 0xCF, 0xFC, 0xCC, 0xC0, 0xCC, 0xCC, 0xA0,
                                 0x00, 0x80, 0x00, 0x00, 0x00, 0x0E, 0x05, 0x0E, 0x00,
                                 0x00, 0x2B, 0x0C, 0x55, 0x55, 0x55, 0x55, 0x00};
  // Covers bytes 14 to 39 in one piece: 26 values from offset 14. Bytes 40 to 47 stay 0 because
  // they are carried, and the welcome text follows at 48.
  std::memcpy(expected + 14, b14_39, sizeof b14_39);
  std::memcpy(expected + 48, "  - KAV ORBA40TX -  ", 20);
  expected[68] = 0x2B;
  expected[69] = 0x2D;
  expected[70] = 0x2A;
  for (int k = 0; k < 16; ++k) {
    char title[10];
    std::snprintf(title, sizeof title, "Folder %02d", k);
    // Titles lie nine bytes apart without a terminator, from 72 to 215 (72 + 9 * 16 = 216, where
    // the slot ranges begin). The local buffer has a tenth byte only for the NUL that snprintf
    // writes.
    std::memcpy(expected + 72 + 9 * k, title, 9);
  }
  // The twelve active folders have one slot each, so the first and the last slot are the same
  // number: folder 3 has 3 and 3 at bytes 222 and 223. The inactive folders after them have 0xFF
  // as their first slot.
  for (int k = 0; k < 12; ++k) expected[216 + 2 * k] = expected[217 + 2 * k] = static_cast<std::uint8_t>(k);
  for (int k = 12; k < 16; ++k) {
    expected[216 + 2 * k] = 0xFF;
    expected[217 + 2 * k] = 0x00;
  }
  const std::uint8_t b248_255[] = {0x00, 0x00, 0x00, 0x00, 0x12, 0x3A, 0xBC, 0xED};
  std::memcpy(expected + 248, b248_255, sizeof b248_255);

  for (int i = 0; i < 256; ++i) EXPECT_EQ(databufout[i], expected[i]) << "byte " << i;

  // Each address takes 19 entries: the activity entry, 0 for active, then the number divided by 8
  // as 18 bits, highest bit first. 2004000 / 8 = 250500, which is 111101001010000100. The
  // remainder, the frame, goes into array 3.
  EXPECT_EQ(bits(warray1, 38), "0111101001010000100" "0111101001010000101");
  EXPECT_EQ(bits(warray2, 38), "0111101001010000110" "0111101001010000111");
  std::string w3(38, '0');
  for (int i : {6, 7, 8, 9, 10, 37}) w3[static_cast<std::size_t>(i)] = '1';
  EXPECT_EQ(bits(warray3, 38), w3);
  EXPECT_EQ(recestime, 3);
}

TEST_F(Image, DecodingTheDefaultImageGivesBackTheDefaults) {
  const std::string defaults = describe();
  deflt5001warray3();
  ASSERT_EQ(conv_databufout(), encode::ok);
  // Hands the built image and arrays to the side that the decode reads. It must come before
  // scramble() and the decode, which would otherwise work on the buffers as initram() left them.
  built_to_read_side();
  scramble();
  conv_databufin();
  EXPECT_EQ(describe(), defaults);
}

TEST_F(Image, DecodeLeavesSpeedAndHeaderItemsAlone) {
  deflt5001warray3();
  ASSERT_EQ(conv_databufout(), encode::ok);
  built_to_read_side();
  // The three header bytes get a value that differs from the configured 2B, 2D and 2A, so a decode
  // that read them would change the strings checked below.
  databufin[68] = databufin[69] = databufin[70] = 0x11;
  syncdelay = 5;
  conv_databufin();
  EXPECT_EQ(syncdelay, 5);
  EXPECT_STREQ(chihead, "2B");
  EXPECT_STREQ(enghead, "2D");
  EXPECT_STREQ(clrhead, "2A");
}

// ---- result codes ----

struct FaultCase {
  // Also the name of the generated test, so it may hold only letters and digits, and no two cases
  // may share it.
  const char* name;
  const char* pn[4];
  std::uint8_t pnenable[4];
  // bad_pn and same_address are bases for an index counted from 0: bad_pn + 2 is the third
  // address, and same_address + 1 means that the second address equals a later one.
  std::uint8_t result;
};

// GoogleTest finds this by its name and the argument's type, and uses it when it prints the
// parameter. Without it a failure would show the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Faults : public Image, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, ResultCodeAndNoImageWritten) {
  const FaultCase& c = GetParam();
  for (int a = 0; a < 4; ++a) {
    set_pn(a, c.pn[a]);
    address[a].pnenable = c.pnenable[a];
  }
  // A pattern that a build would not leave in all 256 bytes, so even a partly written image is
  // noticed when the build is refused.
  std::memset(databufout, 0x5A, sizeof databufout);
  EXPECT_EQ(conv_databufout(), c.result);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(databufout[i], 0x5A) << "byte " << i;
}

// The address field is the number divided by 8 and must lie from 1 to 262142, leaving out 250958
// and 255632. 0000007 gives 0 and 2097144 gives 262143, so both are refused, and so is 2045063,
// whose field is 255632 with frame 7. The range holds for inactive addresses too, while the
// duplicate and frame rules look at active ones. Duplicates come last, after the frames of both
// pairs.
INSTANTIATE_TEST_SUITE_P(
    Codes, Faults,
    ::testing::Values(
        FaultCase{"Adr1TooSmall", {"0000007", "2004008", "2004016", "2004024"}, {1, 1, 1, 1},
                  encode::bad_pn},
        FaultCase{"Adr1InactiveZero", {"0000000", "2004008", "2004016", "2004024"}, {0, 1, 1, 1},
                  encode::bad_pn},
        FaultCase{"Adr2IdleBlock", {"2004000", "2007664", "2004016", "2004024"}, {1, 1, 1, 1},
                  encode::bad_pn + 1},
        FaultCase{"Adr2InactiveTooLarge", {"2004000", "9999999", "2004016", "2004024"}, {1, 0, 1, 1},
                  encode::bad_pn + 1},
        FaultCase{"Adr3SyncBlock", {"2004000", "2004008", "2045063", "2004024"}, {1, 1, 1, 1},
                  encode::bad_pn + 2},
        FaultCase{"Adr4TooLarge", {"2004000", "2004008", "2004016", "2097144"}, {1, 1, 1, 1},
                  encode::bad_pn + 3},
        FaultCase{"Adr4InactiveZero", {"2004000", "2004008", "2004016", "0000000"}, {1, 1, 1, 0},
                  encode::bad_pn + 3},
        FaultCase{"SameAdr1Adr2", {"2004000", "2004000", "2004016", "2004024"}, {1, 1, 1, 1},
                  encode::same_address},
        FaultCase{"SameAdr1Adr3", {"2004000", "2004016", "2004000", "2004024"}, {1, 1, 1, 1},
                  encode::same_address},
        FaultCase{"SameAdr1Adr3Listed", {"2004000", "2004008", "2004000", "2004016"}, {1, 1, 1, 1},
                  encode::same_address},
        FaultCase{"SameAdr1Adr4", {"2004000", "2004008", "2004016", "2004000"}, {1, 1, 1, 1},
                  encode::same_address},
        FaultCase{"SameAdr2Adr3", {"2004000", "2004008", "2004008", "2004024"}, {1, 1, 1, 1},
                  encode::same_address + 1},
        FaultCase{"SameAdr2Adr4", {"2004000", "2004008", "2004016", "2004008"}, {1, 1, 1, 1},
                  encode::same_address + 1},
        FaultCase{"SameAdr3Adr4", {"2004000", "2004008", "2004016", "2004016"}, {1, 1, 1, 1},
                  encode::same_address + 2},
        FaultCase{"SameAdr3Adr4OtherFrame", {"2004000", "2004008", "2004021", "2004021"}, {1, 1, 1, 1},
                  encode::same_address + 2},
        FaultCase{"FramesAdr1Adr2", {"2004000", "2004005", "2004016", "2004024"}, {1, 1, 1, 1},
                  encode::frames_12},
        FaultCase{"FramesAdr3Adr4", {"2004000", "2004008", "2004016", "2004021"}, {1, 1, 1, 1},
                  encode::frames_34},
        // The frame rule of a pair comes before the next pair's numbers and before duplicates.
        FaultCase{"FramesBeforeAdr3Range", {"2004000", "2004005", "0000001", "2004024"}, {1, 1, 1, 1},
                  encode::frames_12},
        FaultCase{"FramesBeforeDuplicates", {"2004000", "2004000", "2004016", "2004021"}, {1, 1, 1, 1},
                  encode::frames_34},
        FaultCase{"Adr2RangeBeforeFrame", {"2004000", "2097150", "2004016", "2004024"}, {1, 1, 1, 1},
                  encode::bad_pn + 1}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

struct PassCase {
  const char* name;
  const char* pn[4];
  std::uint8_t pnenable[4];
  // Three entries for each pair, lowest bit first: frame 1 is "100" and frame 3 is "110". The
  // first three belong to addresses 1 and 2, the others to 3 and 4.
  const char* frames;  // warray3 entries 0-5
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class Passes : public Image, public ::testing::WithParamInterface<PassCase> {};

TEST_P(Passes, BuildSucceedsWithThePairFrames) {
  const PassCase& c = GetParam();
  for (int a = 0; a < 4; ++a) {
    set_pn(a, c.pn[a]);
    address[a].pnenable = c.pnenable[a];
  }
  ASSERT_EQ(conv_databufout(), encode::ok);
  EXPECT_EQ(bits(warray3, 6), c.frames);
  for (int a = 0; a < 4; ++a) {
    // Addresses 1 and 2 are in warray1, 3 and 4 in warray2, the second of each at offset 19. The
    // entry is the reverse of pnenable: 0 stands for an active address.
    const std::uint8_t* activity = (a < 2 ? warray1 : warray2) + (a % 2 == 0 ? 0 : 19);
    EXPECT_EQ(*activity, c.pnenable[a] == 1 ? 0 : 1) << "address " << a + 1;
  }
}

// The first address's frame counts if that address is active, otherwise the second's, even when
// both are inactive. 2004013 is 250501 * 8 + 5, so with address 1 inactive the pair's entries are
// those of frame 5, "101".
INSTANTIATE_TEST_SUITE_P(
    Rules, Passes,
    ::testing::Values(
        // Pair 1/2 in frame 0, pair 3/4 in frame 5: no test across the pairs.
        PassCase{"PairsInDifferentFrames", {"2004000", "2004008", "2004005", "2004013"}, {1, 1, 1, 1}, "000101"},
        // An inactive second address takes the frame of the active first one.
        PassCase{"InactiveAdr2TakesFrame", {"2004000", "2004013", "2004016", "2004024"}, {1, 0, 1, 1}, "000000"},
        PassCase{"InactiveAdr4TakesFrame", {"2004000", "2004008", "2004017", "2004030"}, {1, 1, 1, 0}, "000100"},
        // An inactive first address gives way to the frame of the second.
        PassCase{"InactiveAdr1GivesWay", {"2004000", "2004013", "2004016", "2004024"}, {0, 1, 1, 1}, "101000"},
        PassCase{"InactiveAdr3GivesWay", {"2004000", "2004008", "2004016", "2004027"}, {1, 1, 0, 1}, "000110"},
        PassCase{"BothInactiveSecondFrame", {"2004000", "2004013", "2004016", "2004024"}, {0, 0, 1, 1}, "101000"},
        // Only active addresses are compared.
        PassCase{"EqualButAdr1Inactive", {"2004000", "2004000", "2004016", "2004024"}, {0, 1, 1, 1}, "000000"},
        PassCase{"EqualButAdr3Inactive", {"2004000", "2004008", "2004000", "2004024"}, {1, 1, 0, 1}, "000000"},
        PassCase{"EqualButAdr4Inactive", {"2004000", "2004008", "2004016", "2004016"}, {1, 1, 1, 0}, "000000"}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

TEST_F(Image, InactiveAddressWithOtherFrameReadsBackInItsPartnersFrame) {
  set_pn(1, "2004013");  // address field of 2004008, frame 5
  address[1].pnenable = 0;
  deflt5001warray3();
  ASSERT_EQ(conv_databufout(), encode::ok);
  built_to_read_side();
  conv_databufin();
  EXPECT_STREQ(address[0].pn, "2004000");
  // The decode puts the number together from the address's own field and the pair's one frame:
  // 250501 * 8 + 0 = 2004008. The 5 of the inactive address is lost in the build.
  EXPECT_STREQ(address[1].pn, "2004008");
  EXPECT_EQ(address[1].pnenable, 0);
  EXPECT_EQ(address[0].pnenable, 1);
}

TEST_F(Image, AddressEntriesOfAllFourAddresses) {
  set_pn(0, "1234567");
  set_pn(1, "1234575");
  set_pn(2, "0000008");
  set_pn(3, "2097136");
  ASSERT_EQ(conv_databufout(), encode::ok);
  // 1234567 is 154320 * 8 + 7 and 1234575 is 154321 * 8 + 7, so the fields differ in the last bit
  // and the pair's frame is 7. Addresses 3 and 4 sit at the two ends of the allowed fields, 1 and
  // 262142.
  EXPECT_EQ(bits(warray1, 38), "0100101101011010000" "0100101101011010001");
  EXPECT_EQ(bits(warray2, 38), "0000000000000000001" "0111111111111111110");
  EXPECT_EQ(bits(warray3, 6), "111000");
}

// ---- the byte map: carried bytes and bits, bit fields ----

TEST_F(Image, CarriedBytesAndBitsComeFromDatabufin) {
  // Gives every byte a different value, so a byte carried from the wrong position is noticed.
  for (int i = 0; i < 256; ++i) databufin[i] = static_cast<std::uint8_t>(0xFF - i);
  ASSERT_EQ(conv_databufout(), encode::ok);
  for (int i : {0, 5, 13, 26, 27, 32, 40, 44, 47, 71}) EXPECT_EQ(databufout[i], 0xFF - i) << i;
  // Byte 28 = 0xE3: bit 7 carried; byte 30 = 0xE1: bits 7-4; byte 39 = 0xD8: bits 7-3.
  EXPECT_EQ(databufout[28], 0x80 | 0x0E);
  EXPECT_EQ(databufout[30], 0xE0 | 0x0E);
  EXPECT_EQ(databufout[39], 0xD8);
  EXPECT_EQ(databufout[255], checksum254(databufout));

  // Everything else is the same as from an all-zero databufin.
  std::uint8_t with_carried[256];
  mov256(with_carried, databufout);
  std::memset(databufin, 0, sizeof databufin);
  ASSERT_EQ(conv_databufout(), encode::ok);
  // The loop stops before byte 255: the checksum covers the carried bytes and so differs between
  // the two builds. Bytes 28, 30 and 39 are left out because they are carried in part.
  for (int i = 0; i < 255; ++i) {
    const bool carried = i <= 13 || i == 26 || i == 27 || i == 32 || (i >= 40 && i <= 47) || i == 71 ||
                         i == 28 || i == 30 || i == 39;
    if (!carried) {
      EXPECT_EQ(with_carried[i], databufout[i]) << i;
    }
  }
}

TEST_F(Image, ByteOfAllOnesLeavesWithItsFixedBitsCleared) {
  databufin[34] = 0xFF;
  databufin[39] = 0xFF;
  repeatcall = 2;
  ASSERT_EQ(conv_databufout(), encode::ok);
  // The upper five bits come from databufin and the lower three are replaced by repeatcall, giving
  // 0xFA. Byte 34 is not carried, so its 0xFF on the read side must not reach the image.
  EXPECT_EQ(databufout[39], 0xF8 + 2);
  EXPECT_EQ(databufout[34] & 0x80, 0);
}

TEST_F(Image, OptionBitFields) {
  alerttime = 1;
  msgdisptime = 2;
  urgcalltype = 3;
  charset = 10;
  menulan = 11;
  pboxmode = 1;
  numchar = 1;
  remindalt = 0;
  lowcelldelay = 0;
  pubcallno = 1;
  dateformat = 1;
  autospacing = 1;
  address[0].msgtype = 1;
  address[3].msgtype = 0;
  address[2].disptypea = 0;
  address[2].disptypeb = 3;
  address[2].disptypec = 1;
  address[2].disptyped = 0;
  std::memcpy(lcdholdtime, "255", 4);
  std::memcpy(lcdcontbase, "08", 3);
  std::memcpy(channelfreq, "439.1 5 ", 9);
  std::memcpy(modelnum, "E0 9A1", 7);
  std::memcpy(msgtoned, "1A2B", 5);
  ASSERT_EQ(conv_databufout(), encode::ok);
  EXPECT_EQ(databufout[28], 0x40 | 0x30 | 0x08 | 0x01);
  EXPECT_EQ(databufout[29], 255);
  EXPECT_EQ(databufout[30], 0x07);
  // Two items share the byte: menulan 11 in the upper half and charset 10 in the lower.
  EXPECT_EQ(databufout[31], 0xBA);
  EXPECT_EQ(databufout[33], 8);
  EXPECT_EQ(databufout[34], 0x73);
  // The third address's four display types, two bits each with disptypea lowest: 0, 3, 1, 0 gives
  // 00 01 11 00 in binary.
  EXPECT_EQ(databufout[37], 0x1C);
  EXPECT_EQ(hex(databufout, 20, 21), "1A 2B");
  // Characters are packed two to a byte. In the channel '.' becomes E and a space becomes C, so
  // "439.1 5 " gives 43 9E 1C 5C. In the model a space becomes F, so "E0 9A1" gives E0 F9 A1.
  EXPECT_EQ(hex(databufout, 248, 251), "43 9E 1C 5C");
  EXPECT_EQ(hex(databufout, 252, 254), "E0 F9 A1");
}

TEST_F(Image, UrgentCallType) {
  for (std::uint8_t u = 0; u <= 4; ++u) {
    urgcalltype = u;
    ASSERT_EQ(conv_databufout(), encode::ok);
    // Bit 6 switches the call type on and bits 5-4 hold its number, so 2 gives 0x60; 4 is the
    // disabled state and clears all three bits.
    EXPECT_EQ(databufout[28] & 0x70, u == 4 ? 0x00 : 0x40 | u << 4) << int(u);
  }
  // Bit 6 clear means "DISABLE" whatever bits 5-4 hold.
  for (int b : {0x00, 0x10, 0x20, 0x30, 0xB0}) {
    databufin[28] = static_cast<std::uint8_t>(b);
    conv_databufin();
    EXPECT_EQ(urgcalltype, 4) << int(b);
  }
  databufin[28] = 0x60;
  conv_databufin();
  EXPECT_EQ(urgcalltype, 2);
}

// ---- folder slot ranges ----

TEST_F(Image, FolderSlotRangesFollowTheActiveFolders) {
  for (int k = 0; k < 5; ++k) set_length(k, 2);
  set_length(5, 10);
  for (int k = 0; k < 16; ++k) pubbox[k].active = k <= 5 ? 0 : 1;
  ASSERT_EQ(conv_databufout(), encode::ok);
  // The ranges follow on from each other. Five folders of two slots take 0 to 9, and the sixth,
  // with ten slots, takes 10 to 19, or 0A to 13.
  EXPECT_EQ(hex(databufout, 216, 227), "00 01 02 03 04 05 06 07 08 09 0A 13");
  EXPECT_EQ(databufout[228], 0xFF);

  // Made inactive after a build: the first slot byte becomes 0xFF, the last keeps its value.
  pubbox[5].active = 1;
  ASSERT_EQ(conv_databufout(), encode::ok);
  EXPECT_EQ(databufout[226], 0xFF);
  EXPECT_EQ(databufout[227], 0x13);
}

TEST_F(Image, DecodedFolders) {
  ASSERT_EQ(conv_databufout(), encode::ok);
  built_to_read_side();
  databufin[216] = 0;
  databufin[217] = 99;  // 100 slots
  databufin[218] = 0xFF;
  databufin[219] = 0x42;
  databufin[220] = 250;  // (5 - 250 + 1) mod 256 = 12
  databufin[221] = 5;
  conv_databufin();
  EXPECT_EQ(pubbox[0].active, 0);
  // The tens are written as one character: 100 / 10 = 10 gives '0' + 10, which is ':'. The build
  // reads it back the same way, so the last slot comes out as 99 again below.
  EXPECT_STREQ(pubbox[0].length, ":0");
  EXPECT_EQ(pubbox[1].active, 1);
  // The first slot byte alone decides that a folder is inactive. The last slot byte, 0x42 here, is
  // ignored and the length becomes "01".
  EXPECT_STREQ(pubbox[1].length, "01");
  EXPECT_EQ(pubbox[2].active, 0);
  EXPECT_STREQ(pubbox[2].length, "12");

  // A folder of 100 slots survives the rebuild.
  for (int k = 1; k < 16; ++k) pubbox[k].active = 1;
  ASSERT_EQ(conv_databufout(), encode::ok);
  EXPECT_EQ(databufout[216], 0);
  EXPECT_EQ(databufout[217], 99);
}

// ---- decoder array 3 ----

TEST_F(Image, CallEndBaudRateAndPassedEntriesOfArray3) {
  struct {
    std::uint8_t callend, e17, e18;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0x44}};
  // Entry 17 is 0 for call end 2, and entry 18 is then left as it was; otherwise 17 is 1 and 18
  // holds callend itself.
  for (const auto& c : cases) {
    callend = c.callend;
    warray3[18] = 0x44;  // shows whether the build writes entry 18
    ASSERT_EQ(conv_databufout(), encode::ok);
    EXPECT_EQ(warray3[17], c.e17) << int(c.callend);
    EXPECT_EQ(warray3[18], c.e18) << int(c.callend);
  }

  baudrate = 0;
  // The build overwrites recestime from the baud rate, whatever it held: 2 for baudrate 0 and 3
  // for baudrate 1. Entries 9 and 10 are its two bits, higher bit first.
  recestime = 3;
  ASSERT_EQ(conv_databufout(), encode::ok);
  EXPECT_EQ(warray3[7], 0);
  EXPECT_EQ(recestime, 2);
  EXPECT_EQ(warray3[9], 1);
  EXPECT_EQ(warray3[10], 0);
  baudrate = 1;
  ASSERT_EQ(conv_databufout(), encode::ok);
  EXPECT_EQ(warray3[7], 1);
  EXPECT_EQ(recestime, 3);
  EXPECT_EQ(warray3[9], 1);
  EXPECT_EQ(warray3[10], 1);

  for (int i = 0; i < 38; ++i) rarray3[i] = 1;
  // Cleared first, so that a 1 found afterwards in entries 23 to 35 must have been passed on from
  // rarray3. Entry 24 is the exception in that range and stays 0.
  std::memset(warray3, 0, sizeof warray3);
  ASSERT_EQ(conv_databufout(), encode::ok);
  for (int i = 23; i <= 35; ++i) EXPECT_EQ(warray3[i], i == 24 ? 0 : 1) << i;
  for (int i : {11, 12, 20}) EXPECT_EQ(warray3[i], 0) << i;
}

TEST_F(Image, DecodedArray3Items) {
  struct {
    std::uint8_t e7, e9, e10, e17, e18;
    std::uint8_t baud, reces, callend;
  } cases[] = {{0, 1, 0, 0, 1, 0, 2, 2}, {1, 1, 1, 1, 0, 1, 3, 0}, {1, 0, 1, 1, 1, 1, 1, 1},
               {0, 0, 0, 0, 0, 0, 0, 2}};
  // Decoding takes recestime from entries 9 and 10 alone, not from the baud rate: 0 and 1 give 1,
  // even beside baud entry 1. Entry 17 at 0 gives call end 2 whatever entry 18 holds.
  for (const auto& c : cases) {
    rarray3[7] = c.e7;
    rarray3[9] = c.e9;
    rarray3[10] = c.e10;
    rarray3[17] = c.e17;
    rarray3[18] = c.e18;
    conv_databufin();
    EXPECT_EQ(baudrate, c.baud);
    EXPECT_EQ(recestime, c.reces);
    EXPECT_EQ(callend, c.callend);
  }
}

TEST_F(Image, ArraysOfAnyByteDecodeToDigitsAndFlags) {
  // A 256-byte file loads its arrays as 0xFF: every entry counts as a 1 bit.
  std::memset(rarray1, 0xFF, sizeof rarray1);
  std::memset(rarray2, 0xFF, sizeof rarray2);
  std::memset(rarray3, 0xFF, sizeof rarray3);
  conv_databufin();
  for (const auto& a : address) {
    // All 18 field bits and all three frame bits set: 262143 * 8 + 7. The decode checks no range,
    // so it can give a number that the build would refuse.
    EXPECT_STREQ(a.pn, "2097151");
    EXPECT_EQ(a.pnenable, 0);
  }
  EXPECT_EQ(baudrate, 1);
  EXPECT_EQ(recestime, 3);
  EXPECT_EQ(callend, 1);

  // 0x02 has bit 0 clear but still counts as 1, so the decode must test for nonzero and not mask
  // the lowest bit.
  std::memset(rarray3, 0x02, sizeof rarray3);
  rarray3[17] = 0;
  conv_databufin();
  EXPECT_EQ(callend, 2);
  EXPECT_EQ(baudrate, 1);
}

// ---- checksum, copy, fixed entries ----

TEST(Checksum, ComplementOfTheSumOfTheFirst255Bytes) {
  std::uint8_t img[256] = {};
  EXPECT_EQ(checksum254(img), 0xFF);
  img[255] = 0x12;  // not part of the sum
  EXPECT_EQ(checksum254(img), 0xFF);
  img[0] = 1;
  img[254] = 0xFF;  // 0x100: wraps to 0
  EXPECT_EQ(checksum254(img), 0xFF);
  img[100] = 0x10;
  EXPECT_EQ(checksum254(img), 0xEF);
  for (int i = 0; i < 255; ++i) img[i] = 0xFF;  // 255 * 0xFF = 0xFE01
  EXPECT_EQ(checksum254(img), 0xFE);
}

TEST(Mov256, CopiesAllBytesSourceSecond) {
  std::uint8_t a[256], b[256];
  for (int i = 0; i < 256; ++i) {
    a[i] = 0;
    // 7 is odd, so i * 7 modulo 256 takes each byte value once, and a byte copied to the wrong
    // place cannot match by chance.
    b[i] = static_cast<std::uint8_t>(i * 7);
  }
  mov256(a, b);
  EXPECT_EQ(std::memcmp(a, b, 256), 0);
}

class FixedEntries : public rig::RigTest {
 protected:
  void SetUp() override {
    // Starting from zeros shows that deflt5001warray3 sets the checked entries itself and does not
    // rely on what the array held. mov38, like mov256, takes the destination first.
    std::memset(warray3, 0, sizeof warray3);
    deflt5001warray3();
    mov38(rarray3, warray3);
  }
};

TEST_F(FixedEntries, HoldingTheirValuesPasses) {
  EXPECT_EQ(chk5001rarray3(), 0);
  // These are entries that vary with the configuration, are passed through, or are otherwise
  // outside the check. Each is flipped and flipped back, so one entry at a time differs.
  for (int i : {0, 7, 11, 12, 17, 18, 20, 23, 24, 35}) {
    rarray3[i] ^= 1;
    EXPECT_EQ(chk5001rarray3(), 0) << "entry " << i;
    rarray3[i] ^= 1;
  }
}

TEST_F(FixedEntries, AnyFixedEntryChangedFails) {
  for (int i : {6, 8, 13, 14, 15, 16, 19, 21, 22, 36, 37}) {
    const std::uint8_t good = rarray3[i];
    // The check compares whole bytes, unlike the decode, which takes any nonzero entry as 1. An
    // entry that should be 1 therefore fails with 2 or 0xFF as well.
    for (std::uint8_t other : {static_cast<std::uint8_t>(good ^ 1), std::uint8_t{2}, std::uint8_t{0xFF}}) {
      rarray3[i] = other;
      EXPECT_EQ(chk5001rarray3(), 1) << "entry " << i << " holding " << int(other);
    }
    rarray3[i] = good;
  }
}

// ---- round trip over random configurations ----

class RoundTrip : public Image {
 protected:
  // A constant seed, and a generator whose sequence the C++ standard fixes, so a failing run
  // number can be repeated.
  std::mt19937 rng{20240611};
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  char pick_of(const char* set) { return set[pick(static_cast<unsigned>(std::strlen(set)))]; }

  void random_pn(char* pn, unsigned frame) {
    unsigned field;
    // Draws fields from 1 to 0x3FFFE and draws again on the two that the build refuses, 250958 and
    // 255632. The largest number is then 2097143, which still fits seven digits and the
    // terminator.
    do field = 1 + pick(0x3FFFE);
    while (field == 0x3D44E || field == 0x3E690);
    std::snprintf(pn, 8, "%07u", field << 3 | frame);
  }

  void random_configuration() {
    for (int pair = 0; pair < 2; ++pair) {
      // Two active addresses of a pair must share a frame or the build refuses them, so the frame
      // is drawn once for the pair.
      const unsigned frame = pick(8);
      for (int a = 2 * pair; a < 2 * pair + 2; ++a) {
        address[a].pnenable = static_cast<std::uint8_t>(pick(2));
        // An inactive address may lie in any frame.
        random_pn(address[a].pn, address[a].pnenable == 1 ? frame : pick(8));
        address[a].msgtype = static_cast<std::uint8_t>(pick(2));
        const std::uint8_t shown[3] = {0, 1, 3};
        address[a].disptypea = shown[pick(3)];
        address[a].disptypeb = shown[pick(3)];
        address[a].disptypec = shown[pick(3)];
        address[a].disptyped = shown[pick(3)];
      }
    }
    const unsigned in_use = pick(17);
    int left = 100;
    for (unsigned k = 0; k < 16; ++k) {
      for (int i = 0; i < 9; ++i) pubbox[k].title[i] = static_cast<char>(0x20 + pick(95));
      const bool active = k < in_use && left > 0;
      // An active folder gets at least one slot and no more than are left of the 100, with 99 as
      // the most that two digits hold, so left cannot fall below 0. Inactive folders take nothing
      // from the 100.
      const int n = active ? 1 + static_cast<int>(pick(static_cast<unsigned>(std::min(left, 99)))) : 1 + static_cast<int>(pick(99));
      if (active) left -= n;
      set_length(static_cast<int>(k), n);
      pubbox[k].active = active ? 0 : 1;
    }
    for (int i = 0; i < 20; ++i) hellomsg[i] = static_cast<char>(0x20 + pick(95));
    for (char* t : {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone})
      for (int i = 0; i < 4; ++i) t[i] = pick_of("0123456789ABCDEF");
    std::snprintf(lcdholdtime, 4, "%03u", pick(256));
    std::snprintf(lcdcontbase, 3, "%02u", 8 + pick(56));
    for (int i = 0; i < 8; ++i) channelfreq[i] = pick_of("0123456789 .");
    // F is not in the set because that half-byte stands for a space in the model number.
    for (int i = 0; i < 6; ++i) modelnum[i] = pick_of("0123456789ABCDE ");
    alerttime = static_cast<std::uint8_t>(pick(4));
    msgdisptime = static_cast<std::uint8_t>(pick(4));
    lowcelldelay = static_cast<std::uint8_t>(pick(2));
    numchar = static_cast<std::uint8_t>(pick(2));
    charset = static_cast<std::uint8_t>(pick(11));
    baudrate = static_cast<std::uint8_t>(pick(2));
    remindalt = static_cast<std::uint8_t>(pick(2));
    autospacing = static_cast<std::uint8_t>(pick(2));
    urgcalltype = static_cast<std::uint8_t>(pick(5));
    repeatcall = static_cast<std::uint8_t>(pick(3));
    dateformat = static_cast<std::uint8_t>(pick(2));
    menulan = static_cast<std::uint8_t>(pick(12));
    pubcallno = static_cast<std::uint8_t>(pick(2));
    pboxmode = static_cast<std::uint8_t>(pick(2));
    callend = static_cast<std::uint8_t>(pick(3));
    // What an earlier read left behind: carried bytes and the passed entries of array 3.
    for (auto& b : databufin) b = static_cast<std::uint8_t>(pick(256));
    for (auto& e : rarray3) e = static_cast<std::uint8_t>(pick(2));
  }
};

TEST_F(RoundTrip, EncodeDecodeEncodeGivesIdenticalBytes) {
  int built = 0;
  for (int run = 0; run < 400; ++run) {
    random_configuration();
    deflt5001warray3();
    // Ranges and frames are right by construction, which leaves a duplicate among the active
    // addresses as the reason for a refusal.
    if (conv_databufout() != encode::ok) continue;  // equal address fields drawn by chance
    ++built;
    std::uint8_t image[256], w1[38], w2[38], w3[38];
    mov256(image, databufout);
    mov38(w1, warray1);
    mov38(w2, warray2);
    mov38(w3, warray3);
    ASSERT_EQ(image[255], checksum254(image));

    built_to_read_side();
    // Confirms that what the build writes passes the check made on arrays that were read.
    ASSERT_EQ(chk5001rarray3(), 0);
    scramble();
    conv_databufin();
    const std::string decoded = describe();
    deflt5001warray3();
    ASSERT_EQ(conv_databufout(), encode::ok) << decoded;
    // Images are compared, not the drawn configuration with the decoded one, because the decode
    // cannot give back an inactive folder's length or the frame of an inactive address that
    // differs from its partner's.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(databufout[i], image[i]) << "run " << run << " byte " << i;
    ASSERT_EQ(bits(warray1, 38), bits(w1, 38)) << "run " << run;
    ASSERT_EQ(bits(warray2, 38), bits(w2, 38)) << "run " << run;
    ASSERT_EQ(bits(warray3, 38), bits(w3, 38)) << "run " << run;

    // A second decode of the same data gives the same configuration.
    scramble();
    conv_databufin();
    ASSERT_EQ(describe(), decoded) << "run " << run;
  }
  // Keeps the test from passing without having checked much, should the build begin to refuse
  // configurations that are in order.
  EXPECT_GT(built, 300);
}

}  // namespace
