// Data checks: the folder length test and its correction, and the tests and corrections made on
// an image and its decoder arrays read from a pager or loaded from a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "tests/support/messages.h"
#include "tests/support/rig.h"
#include "tests/support/state.h"

namespace {

// ---- folder lengths ----

class Folders : public rig::RigTest {
 protected:
  // Each test starts from the state initram leaves, so folder lengths, mode and submode changed by
  // one test don't reach the next.
  void SetUp() override { initram(); }

  // Folders 0 to n-1 active with the given lengths, the rest inactive at "01".
  void folders(const std::vector<int>& lengths) {
    // All sixteen folders are written on every call, so a test can call this twice and the second
    // set fully replaces the first. A length is stored as two decimal digits, 25 as '2' and '5',
    // so it must lie in 0 to 99; only the two digit characters are written.
    for (int k = 0; k < 16; ++k) {
      const bool in = k < static_cast<int>(lengths.size());
      const int v = in ? lengths[static_cast<std::size_t>(k)] : 1;
      pubbox[k].length[0] = static_cast<char>('0' + v / 10);
      pubbox[k].length[1] = static_cast<char>('0' + v % 10);
      // The flag is inverted against its name: 0 marks a folder in use, 1 an inactive one.
      pubbox[k].active = in ? 0 : 1;
    }
  }
  static std::string length(int k) { return pubbox[k].length; }
};

// 16 folders of 7 ask for 112 slots where 100 are allowed. Folders 0 to 13 use 14 * 7 = 98, so
// folder 14 is cut to the remaining 2 and folder 15 is switched off. Its length text stays "07",
// as only the active flag changes.
TEST_F(Folders, SixteenFoldersOfSevenSlotsAreCutTo98PlusTwo) {
  folders(std::vector<int>(16, 7));
  // The mode and submode are set to known values because the correction must leave the editor in
  // the same place; both are compared again at the end, together with digit, which must be 0.
  mode = field::folder_length;
  submode = 3;
  EXPECT_EQ(chk_pboxlength(), 0);
  correct_pboxlength();
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(length(k), "07") << k;
    EXPECT_EQ(pubbox[k].active, 0) << k;
  }
  EXPECT_EQ(length(14), "02");
  EXPECT_EQ(pubbox[14].active, 0);
  EXPECT_EQ(length(15), "07");
  EXPECT_EQ(pubbox[15].active, 1);
  EXPECT_EQ(chk_pboxlength(), 1);
  EXPECT_EQ(mode, field::folder_length);
  EXPECT_EQ(submode, 3);
  EXPECT_EQ(digit, 0);
}

// The first ten folders use exactly 100 slots, so nothing is left for folder 10. Cutting it to
// "00" would produce a length that the check itself rejects, so it is made inactive and keeps its
// "05".
TEST_F(Folders, ARestOfZeroMakesTheOverflowingFolderInactive) {
  std::vector<int> l(10, 10);
  l.push_back(5);
  folders(l);
  submode = 0;
  EXPECT_EQ(chk_pboxlength(), 0);
  correct_pboxlength();
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(length(k), "10") << k;
    EXPECT_EQ(pubbox[k].active, 0) << k;
  }
  EXPECT_EQ(length(10), "05");
  for (int k = 10; k < 16; ++k) EXPECT_EQ(pubbox[k].active, 1) << k;
}

// The limit is inclusive: 50 + 25 + 25 and 99 + 1 both give 100 and pass, while 99 + 2 gives 101
// and fails.
TEST_F(Folders, ExactlyOneHundredSlotsPass) {
  folders({50, 25, 25});
  submode = 2;
  EXPECT_EQ(chk_pboxlength(), 1);
  folders({99, 1});
  EXPECT_EQ(chk_pboxlength(), 1);
  folders({99, 2});
  EXPECT_EQ(chk_pboxlength(), 0);
}

// The total of 10 is far below the limit, so the failure comes from the zero alone. Only that
// folder changes; the active folder behind it stays in use.
TEST_F(Folders, ALengthOfZeroFailsAndBecomesOne) {
  folders({5, 0, 5});
  mode = field::folder_length;
  submode = 1;
  // Starts at 1 so that the return to 0 after the correction can be seen.
  digit = 1;
  EXPECT_EQ(chk_pboxlength(), 0);
  correct_pboxlength();
  EXPECT_EQ(length(1), "01");
  EXPECT_EQ(length(0), "05");
  EXPECT_EQ(pubbox[2].active, 0);
  EXPECT_EQ(chk_pboxlength(), 1);
  EXPECT_EQ(mode, field::folder_length);
  EXPECT_EQ(submode, 1);
  EXPECT_EQ(digit, 0);
}

// Folders 0 and 1 add up to 90. Counting folder 3 as well would give 189, so a pass shows that the
// sum stops at the first inactive folder. The correction must likewise leave what lies behind that
// folder untouched.
TEST_F(Folders, OnlyTheLeadingRunOfActiveFoldersCounts) {
  folders({60, 30});
  pubbox[3].active = 0;  // behind the inactive folder 2
  pubbox[3].length[0] = '9';
  pubbox[3].length[1] = '9';
  submode = 0;
  EXPECT_EQ(chk_pboxlength(), 1);
  correct_pboxlength();
  EXPECT_EQ(length(3), "99");
  EXPECT_EQ(pubbox[3].active, 0);
}

// The argument is the first folder to switch off. 16 and 200 lie past the last folder and must
// change nothing. The calls go from high to low because the function only switches folders off, so
// each step can still show its own effect.
TEST_F(Folders, InactHafterpboxFromAFolderToTheEnd) {
  folders(std::vector<int>(16, 1));
  inact_hafterpbox(16);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(pubbox[k].active, 0);
  inact_hafterpbox(200);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(pubbox[k].active, 0);
  inact_hafterpbox(15);
  EXPECT_EQ(pubbox[14].active, 0);
  EXPECT_EQ(pubbox[15].active, 1);
  inact_hafterpbox(0);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(pubbox[k].active, 1);
}

TEST_F(Folders, CorrectionRedrawsTheCurrentPage) {
  folders(std::vector<int>(16, 7));
  mode = field::folder_title;  // page 2
  submode = 0;
  // The page is drawn with the uncorrected lengths first. The new texts below can then come only
  // from the redraw made by the correction.
  dispmenu();
  correct_pboxlength();
  // Folder 14 (last row of the folder grid, third column) now shows 02, folder 15 INACTIVE.
  EXPECT_EQ(rig.text(49, 21, 2), "02");
  EXPECT_EQ(rig.text(65, 22, 8), "INACTIVE");
  EXPECT_EQ(rig.text(49, 22, 8), "ACTIVE  ");
}

// ---- chkdata ----

// One byte or entry: 'i' for databufin, 'r' for rarray3.
struct Poke {
  // Anything other than 'i' selects the array, as apply tests for 'i' alone.
  char where;
  int index;
  // Replaces the whole byte, so a case that damages one field must repeat the bits of its
  // neighbours.
  std::uint8_t value;
};

struct ChkCase {
  const char* name;
  std::vector<Poke> set;     // the damage (or the harmless change)
  std::vector<Poke> expect;  // what chkdata makes of it; everything else stays as it was
  // What chkdata returns: 1 if it had nothing to correct, 0 if it corrected at least one byte or
  // entry.
  std::uint8_t result;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// a dump of the object's bytes.
void PrintTo(const ChkCase& c, std::ostream* os) { *os << c.name; }

// A sound image and arrays as this editor writes them: the default configuration built.
class ReadData : public rig::RigTest {
 protected:
  // The order matters: the configuration and the array must be set before conv_databufout builds
  // from them, and the result is handed to the read side only if the build succeeded.
  void SetUp() override {
    initram();
    deflt5001warray3();
    ASSERT_EQ(conv_databufout(), encode::ok);
    rig::built_to_read_side();
  }
  // The targets are parameters so that the same pokes format serves both to damage the live
  // buffers and to build the expected copies.
  static void apply(const std::vector<Poke>& pokes, std::uint8_t* image, std::uint8_t* array3) {
    for (const Poke& p : pokes) (p.where == 'i' ? image : array3)[p.index] = p.value;
  }
};

class Chkdata : public ReadData, public ::testing::WithParamInterface<ChkCase> {};

TEST_P(Chkdata, CorrectsInPlaceAndReports) {
  const ChkCase& c = GetParam();
  apply(c.set, databufin, rarray3);
  // The expected state is copied after the damage and before chkdata, which works in place. With
  // the expected changes applied on top, the full comparison also catches a change to a byte that
  // no rule should touch.
  std::uint8_t image[256], array3[38];
  mov256(image, databufin);
  mov38(array3, rarray3);
  apply(c.expect, image, array3);

  // A correction gives its place as an offset in the file layout, so the image and array are laid
  // out here as in a file. Only these two parts are filled, and only they are compared at the end.
  std::uint8_t before[layout::file_size];
  std::memcpy(before + layout::file_image, databufin, layout::image_size);
  std::memcpy(before + layout::file_array3, rarray3, layout::array_bits);

  EXPECT_EQ(chkdata(), c.result);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(int(databufin[i]), int(image[i])) << "byte " << i;
  for (int i = 0; i < 38; ++i) EXPECT_EQ(int(rarray3[i]), int(array3[i])) << "entry " << i;

  // The record holds exactly the changes: made in its order to the data before, they give the
  // data after, and each one changes its byte.
  EXPECT_EQ(correction_count == 0, c.result == 1);
  for (int n = 0; n < correction_count; ++n) {
    const Correction& k = corrections[n];
    EXPECT_LT(k.check, correction::count);
    // Checked against the running copy, not the original data, because one byte may be corrected
    // twice: 0xFF becomes 0xF0 and then 0x00, so the second entry must have 0xF0 as its old value.
    EXPECT_EQ(before[k.place], k.was) << "place " << k.place;
    EXPECT_NE(k.was, k.now) << "place " << k.place;
    before[k.place] = k.now;
  }
  EXPECT_EQ(0, std::memcmp(before + layout::file_image, databufin, layout::image_size));
  EXPECT_EQ(0, std::memcmp(before + layout::file_array3, rarray3, layout::array_bits));
}

// Which check made each correction, in the order chkdata makes them.
TEST_F(ReadData, TheRecordNamesTheCheckOfEachCorrection) {
  using namespace layout;
  struct Case {
    const char* name;
    std::vector<Poke> set;
    // The fields of each entry are check, place, old value and new value. Places in the array have
    // file_array3 added; those in the image are plain image offsets.
    std::vector<Correction> record;
  };
  const Case cases[] = {
      {"character set 11", {{'i', language, 0x3B}}, {{correction::character_set, language, 0x3B, 0x30}}},
      {"both halves of the language byte", {{'i', language, 0xFF}},
       {{correction::character_set, language, 0xFF, 0xF0}, {correction::menu_language, language, 0xF0, 0x00}}},
      {"a display type 2", {{'i', disp_types + 1, 0x9D}}, {{correction::display_types, disp_types + 1, 0x9D, 0x55}}},
      {"the three headers", {{'i', heads, 0}, {'i', heads + 1, 4}, {'i', heads + 2, 15}},
       {{correction::chinese_header, heads, 0, 0x2B},
        {correction::english_header, heads + 1, 4, 0x2D},
        {correction::clear_header, heads + 2, 15, 0x2A}}},
      {"a title byte", {{'i', titles + 3, 0x7F}}, {{correction::folder_titles, titles + 3, 0x7F, '?'}}},
      {"the call end, only the entries it changes", {{'r', a3::callend_set, 1}},
       {{correction::call_end, file_array3 + a3::callend_set, 1, 0}}},
      {"several", {{'i', contrast, 0}, {'i', repeat, 0x03}, {'r', a3::rece_low, 0}},
       {{correction::contrast_base, contrast, 0, 43},
        {correction::repeat_call, repeat, 0x03, 0x00},
        {correction::reception_time, file_array3 + a3::rece_low, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds fresh sound data for each case, since the damage and corrections of the previous one
    // are still in the buffers.
    SetUp();
    apply(c.set, databufin, rarray3);
    chkdata();
    // Stops the test on a different count, because the loop below reads as many entries as the
    // expected record has.
    ASSERT_EQ(correction_count, c.record.size());
    for (std::size_t n = 0; n < c.record.size(); ++n) {
      EXPECT_EQ(corrections[n].check, c.record[n].check) << n;
      EXPECT_EQ(corrections[n].place, c.record[n].place) << n;
      EXPECT_EQ(corrections[n].was, c.record[n].was) << n;
      EXPECT_EQ(corrections[n].now, c.record[n].now) << n;
    }
  }
  // A run that corrects nothing leaves an empty record.
  SetUp();
  // The last case above left three corrections, so a count of 0 shows that chkdata clears the
  // record at its start.
  chkdata();
  EXPECT_EQ(correction_count, 0);
}

// Byte 0x1F holds the menu language in its high half and the character set in its low half: 0xC5
// has menu 12, which becomes 0, and keeps set 5, giving 0x05. A display type byte holds four 2-bit
// fields: 0x9D is 2, 1, 3, 1, and the single 2 resets all four to 1, giving 0x55. With entry 7 at
// 1, entries 9 and 10 must both be 1; with 0 they must be 1 and 0; with any other value, as in
// BaudNeither, they are left alone. Neighbouring values on both sides of a limit pin each range.
INSTANTIATE_TEST_SUITE_P(
    Rules, Chkdata,
    ::testing::Values(
        ChkCase{"SoundData", {}, {}, 1},
        // 1 and 2: character set 0-10, menu language 0-11.
        ChkCase{"Lang9and10", {{'i', 0x1F, 0xA9}}, {}, 1},
        ChkCase{"RussiaCharset", {{'i', 0x1F, 0x3A}}, {}, 1},
        ChkCase{"RussianMenu", {{'i', 0x1F, 0xB5}}, {}, 1},
        ChkCase{"LastOfBoth", {{'i', 0x1F, 0xBA}}, {}, 1},
        ChkCase{"Charset11", {{'i', 0x1F, 0x3B}}, {{'i', 0x1F, 0x30}}, 0},
        ChkCase{"Menulan12", {{'i', 0x1F, 0xC5}}, {{'i', 0x1F, 0x05}}, 0},
        ChkCase{"LanguageAllOnes", {{'i', 0x1F, 0xFF}}, {{'i', 0x1F, 0x00}}, 0},
        // 3: contrast base 8-63.
        ChkCase{"Contrast7", {{'i', 0x21, 7}}, {{'i', 0x21, 43}}, 0},
        ChkCase{"Contrast64", {{'i', 0x21, 64}}, {{'i', 0x21, 43}}, 0},
        ChkCase{"Contrast8", {{'i', 0x21, 8}}, {}, 1},
        ChkCase{"Contrast63", {{'i', 0x21, 63}}, {}, 1},
        // 4: no display type 2.
        ChkCase{"DisptypeField4Of2", {{'i', 0x24, 0x9D}}, {{'i', 0x24, 0x55}}, 0},
        ChkCase{"DisptypeNo2", {{'i', 0x24, 0xDD}}, {}, 1},
        ChkCase{"DisptypeFieldA", {{'i', 0x23, 0x02}}, {{'i', 0x23, 0x55}}, 0},
        ChkCase{"DisptypeFieldD", {{'i', 0x26, 0x80}}, {{'i', 0x26, 0x55}}, 0},
        ChkCase{"DisptypeAllTone", {{'i', 0x25, 0xFF}}, {}, 1},
        // 5: repeat call 0-2, other bits kept.
        ChkCase{"Repeat3", {{'i', 0x27, 0xF3}}, {{'i', 0x27, 0xF0}}, 0},
        ChkCase{"Repeat2", {{'i', 0x27, 0xF2}}, {}, 1},
        // 6: hello message printable.
        ChkCase{"HelloDel", {{'i', 0x35, 0x7F}}, {{'i', 0x35, '?'}}, 0},
        ChkCase{"HelloControlLast", {{'i', 0x43, 0x1F}}, {{'i', 0x43, '?'}}, 0},
        ChkCase{"HelloTwoBad", {{'i', 0x30, 0x00}, {'i', 0x31, 0xB0}}, {{'i', 0x30, '?'}, {'i', 0x31, '?'}}, 0},
        ChkCase{"HelloSpaceTilde", {{'i', 0x30, ' '}, {'i', 0x43, '~'}}, {}, 1},
        // 7 to 9: header codes.
        ChkCase{"ChiheadA", {{'i', 0x44, 0x0A}}, {{'i', 0x44, 0x2B}}, 0},
        ChkCase{"Chihead4", {{'i', 0x44, 0x04}}, {{'i', 0x44, 0x2B}}, 0},
        ChkCase{"Enghead0", {{'i', 0x45, 0x00}}, {{'i', 0x45, 0x2D}}, 0},
        ChkCase{"EngheadF", {{'i', 0x45, 0x0F}}, {{'i', 0x45, 0x2D}}, 0},
        ChkCase{"ClrheadE", {{'i', 0x46, 0x0E}}, {{'i', 0x46, 0x2A}}, 0},
        ChkCase{"HeadsOtherValues", {{'i', 0x44, 0x01}, {'i', 0x45, 0x10}, {'i', 0x46, 0xFF}}, {}, 1},
        // 10: folder titles printable.
        ChkCase{"TitleFirstByte", {{'i', 0x48, 0x00}}, {{'i', 0x48, '?'}}, 0},
        ChkCase{"TitleLastByte", {{'i', 0xD7, 0x80}}, {{'i', 0xD7, '?'}}, 0},
        ChkCase{"TitleTilde", {{'i', 0x90, '~'}}, {}, 1},
        // 12 and 13: bits 9 and 10 follow the baud rate in bit 7.
        ChkCase{"Baud1200Reces2", {{'r', 10, 0}}, {{'r', 10, 1}}, 0},
        ChkCase{"Baud1200Reces1", {{'r', 9, 0}}, {{'r', 9, 1}}, 0},
        ChkCase{"Baud512Reces3", {{'r', 7, 0}}, {{'r', 10, 0}}, 0},
        ChkCase{"Baud512Reces0", {{'r', 7, 0}, {'r', 9, 0}, {'r', 10, 0}}, {{'r', 9, 1}}, 0},
        ChkCase{"Baud512Reces2", {{'r', 7, 0}, {'r', 10, 0}}, {}, 1},
        ChkCase{"BaudNeither", {{'r', 7, 2}, {'r', 9, 0}, {'r', 10, 0}}, {}, 1},
        // 14: callend 2 (bit 17 clear).
        ChkCase{"Callend1", {{'r', 17, 1}, {'r', 18, 1}}, {{'r', 17, 0}, {'r', 18, 0}}, 0},
        ChkCase{"Callend0", {{'r', 17, 1}}, {{'r', 17, 0}}, 0},
        ChkCase{"Bit18Alone", {{'r', 18, 1}}, {}, 1},
        // Several faults: each is corrected.
        ChkCase{"Several", {{'i', 0x21, 0}, {'i', 0x27, 0x03}, {'r', 17, 0xFF}},
                {{'i', 0x21, 43}, {'i', 0x27, 0x00}, {'r', 17, 0}, {'r', 18, 0}}, 0}),
    [](const ::testing::TestParamInfo<ChkCase>& i) { return std::string(i.param.name); });

// ---- rule 11: the folder slot table ----

struct TableCase {
  const char* name;
  std::vector<std::pair<int, int>> entries;  // first and last slot; the rest empty (0xFF)
  // True if chkdata must replace the whole table.
  bool wrong;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class SlotTable : public ReadData, public ::testing::WithParamInterface<TableCase> {};

// Makes adjoining runs of equal length: runs(16, 7) gives 0-6, 7-13 and so on up to 105-111.
std::vector<std::pair<int, int>> runs(int count, int each) {
  std::vector<std::pair<int, int>> v;
  for (int k = 0; k < count; ++k) v.emplace_back(k * each, k * each + each - 1);
  return v;
}

// A wrong table is not repaired entry by entry but replaced: folder k gets k as both first and
// last slot, so bytes 0xDA and 0xDB both become 1. Nothing outside 0xD8 to 0xF7 may change.
TEST_P(SlotTable, WrongTablesBecomeSixteenSingleSlots) {
  const TableCase& c = GetParam();
  // Empties all sixteen entries first, so those the case doesn't list count as unused. The 0xFF in
  // the first byte marks an empty entry.
  for (int k = 0; k < 16; ++k) {
    databufin[0xD8 + 2 * k] = 0xFF;
    databufin[0xD9 + 2 * k] = 0x00;
  }
  for (std::size_t k = 0; k < c.entries.size(); ++k) {
    // Slots above 255 wrap here: in runs(16, 32) the ninth run, 256-287, is stored as 0-31.
    databufin[0xD8 + 2 * k] = static_cast<std::uint8_t>(c.entries[k].first);
    databufin[0xD9 + 2 * k] = static_cast<std::uint8_t>(c.entries[k].second);
  }
  std::uint8_t before[256];
  mov256(before, databufin);

  EXPECT_EQ(chkdata(), c.wrong ? 0 : 1);
  for (int i = 0; i < 256; ++i) {
    std::uint8_t want = before[i];
    if (c.wrong && i >= 0xD8 && i <= 0xF7) want = static_cast<std::uint8_t>((i - 0xD8) / 2);
    EXPECT_EQ(int(databufin[i]), int(want)) << "byte " << i;
  }
  if (c.wrong) {
    // Converts the replaced table back to folders, to show that first = last reads as an active
    // folder of length 1.
    conv_databufin();
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(pubbox[k].active, 0) << k;
      EXPECT_STREQ(pubbox[k].length, "01") << k;
    }
  }
}

// Several cases fail only if sums are kept wider than a byte: 0-255 is 256 slots and sixteen runs
// of 32 are 512, both 0 modulo 256, and 250-5 would look like 12 slots. ExactlyHundred fills all
// sixteen folders with 15 * 6 + 10 = 100. GapBetween has just 30 slots but is wrong because a used
// folder follows an empty one.
INSTANTIATE_TEST_SUITE_P(
    Tests, SlotTable,
    ::testing::Values(
        TableCase{"AllEmpty", {}, false},
        TableCase{"TwoInUse", {{0, 9}, {10, 19}}, false},
        TableCase{"GapBetween", {{0, 9}, {10, 19}, {0xFF, 0}, {20, 29}}, true},
        TableCase{"EmptyFirst", {{0xFF, 0}, {0, 9}}, true},
        TableCase{"SixteenOfSeven", runs(16, 7), true},
        TableCase{"SixteenOfOne", runs(16, 1), false},
        TableCase{"ExactlyHundred", [] {
                    auto v = runs(15, 6);
                    v.emplace_back(90, 99);
                    return v;
                  }(), false},
        TableCase{"HundredAndOne", {{0, 99}, {100, 100}}, true},
        TableCase{"OneFolderOf100", {{0, 99}}, false},
        TableCase{"LengthZeroMod256", {{0, 255}}, true},
        TableCase{"LastBelowFirst", {{250, 5}}, true},
        TableCase{"SixteenOf32", runs(16, 32), true},
        // The lengths alone count, not where the runs lie.
        TableCase{"OverlappingRuns", {{0, 49}, {0, 49}}, false}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// ---- comchkcs ----

class Comchkcs : public ReadData {
 protected:
  void SetUp() override {
    ReadData::SetUp();
    // The data in databufin carries a hello message of its own; the configuration does not.
    std::memcpy(databufin + 0x30, "Hello from the pager", 20);
    // Renewed after the message was written, so that the data starts out sound and each test
    // brings in only its own fault.
    databufin[255] = checksum254(databufin);
    work = workstate::command;
    // Differs from step::take_data, so the tests can see when comchkcs moves on to asking.
    commode = step::load;
  }
  std::string message() const { return rig.text(2, 24, 40); }
  // Fills with spaces to the 40 columns that message() reads. The text must not be longer than
  // that, because the subtraction is unsigned.
  static std::string pad(const std::string& s) { return s + std::string(40 - s.size(), ' '); }
};

// hellomsg tells whether the data was taken: it changes to the pager's text only when the image is
// converted into the configuration.
TEST_F(Comchkcs, SoundDataIsTaken) {
  comchkcs();
  EXPECT_EQ(std::string(hellomsg), "Hello from the pager");
  EXPECT_EQ(work, workstate::choosing);
  EXPECT_EQ(commode, step::load);
  EXPECT_EQ(message().substr(0, 13), " [SP] SELECT ");
}

TEST_F(Comchkcs, WrongChecksumAsksWithMessage6) {
  // Flipping one bit of the stored checksum guarantees a mismatch while the data itself stays
  // sound. The configuration must keep its old message, as the data waits for the answer.
  databufin[255] ^= 1;
  comchkcs();
  EXPECT_EQ(message(), pad(rig::shown(msg::checksum_error)));
  EXPECT_EQ(commode, step::take_data);
  EXPECT_EQ(work, workstate::command);
  EXPECT_EQ(std::string(hellomsg), "  - KAV ORBA40TX -  ");
}

TEST_F(Comchkcs, WrongChecksumStillCorrectsTheData) {
  // 70 is above the highest contrast base, 63, so there are two faults at once. The checksum
  // message is the one shown, but the value is still corrected to 43 in the buffer.
  databufin[0x21] = 70;  // the checksum no longer fits either
  comchkcs();
  EXPECT_EQ(message(), pad(rig::shown(msg::checksum_error)));
  EXPECT_EQ(databufin[0x21], 43);
  EXPECT_EQ(commode, step::take_data);
}

TEST_F(Comchkcs, WrongFixedEntryOfArray3AsksWithMessage6) {
  // The image and its checksum are untouched, so the question comes from the array alone, though
  // it uses the same message as a wrong checksum.
  rarray3[13] = 1;
  comchkcs();
  EXPECT_EQ(message(), pad(rig::shown(msg::checksum_error)));
  EXPECT_EQ(commode, step::take_data);
  EXPECT_EQ(std::string(hellomsg), "  - KAV ORBA40TX -  ");
}

TEST_F(Comchkcs, CorrectedDataAsksWithMessage18) {
  databufin[0x27] = 0x03;
  // The checksum is made to fit the damaged byte, leaving the correction as the only reason to
  // ask. It also fixes an order: the checksum has to be judged on the data as read, since it no
  // longer fits once 0x27 has been changed to 0.
  databufin[255] = checksum254(databufin);
  comchkcs();
  EXPECT_EQ(message(), pad(rig::shown(msg::data_error)));
  EXPECT_EQ(databufin[0x27], 0x00);
  EXPECT_EQ(commode, step::take_data);
  EXPECT_EQ(work, workstate::command);
  EXPECT_EQ(std::string(hellomsg), "  - KAV ORBA40TX -  ");
}

TEST_F(Comchkcs, RussianLanguageIsTakenWithoutAQuestion) {
  // 0xBA holds the highest value allowed in each half, menu language 11 and character set 10, so
  // nothing is corrected and no question is asked.
  databufin[0x1F] = 0xBA;
  databufin[255] = checksum254(databufin);
  comchkcs();
  EXPECT_EQ(work, workstate::choosing);
  EXPECT_EQ(charset, 10);
  EXPECT_EQ(menulan, 11);
}

}  // namespace
