// Data checks: the folder length test and its correction, and the tests and corrections made on
// an image and its decoder arrays read from a pager or loaded from a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/screen.h"
#include "tests/support/rig.h"

namespace {

// ---- folder lengths ----

class Folders : public rig::RigTest {
 protected:
  void SetUp() override { initram(); }

  // Folders 0 to n-1 active with the given lengths, the rest inactive at "01".
  void folders(const std::vector<int>& lengths) {
    for (int k = 0; k < 16; ++k) {
      const bool in = k < static_cast<int>(lengths.size());
      const int v = in ? lengths[static_cast<std::size_t>(k)] : 1;
      pubbox[k].length[0] = static_cast<char>('0' + v / 10);
      pubbox[k].length[1] = static_cast<char>('0' + v % 10);
      pubbox[k].active = in ? 0 : 1;
    }
  }
  static std::string length(int k) { return pubbox[k].length; }
};

TEST_F(Folders, SixteenFoldersOfSevenSlotsAreCutTo98PlusTwo) {
  folders(std::vector<int>(16, 7));
  mode = 8;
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
  EXPECT_EQ(mode, 8);
  EXPECT_EQ(submode, 3);
  EXPECT_EQ(digit, 0);
}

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

TEST_F(Folders, ExactlyOneHundredSlotsPass) {
  folders({50, 25, 25});
  submode = 2;
  EXPECT_EQ(chk_pboxlength(), 1);
  folders({99, 1});
  EXPECT_EQ(chk_pboxlength(), 1);
  folders({99, 2});
  EXPECT_EQ(chk_pboxlength(), 0);
}

TEST_F(Folders, ALengthOfZeroFailsAndBecomesOne) {
  folders({5, 0, 5});
  mode = 8;
  submode = 1;
  digit = 1;
  EXPECT_EQ(chk_pboxlength(), 0);
  correct_pboxlength();
  EXPECT_EQ(length(1), "01");
  EXPECT_EQ(length(0), "05");
  EXPECT_EQ(pubbox[2].active, 0);
  EXPECT_EQ(chk_pboxlength(), 1);
  EXPECT_EQ(mode, 8);
  EXPECT_EQ(submode, 1);
  EXPECT_EQ(digit, 0);
}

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
  mode = 7;  // page 2
  submode = 0;
  dispmenu();
  correct_pboxlength();
  // Folder 14 (last row of the folder grid, third column) now shows 02, folder 15 INACTIVE.
  EXPECT_EQ(rig.text(49, 21, 2), "02");
  EXPECT_EQ(rig.text(65, 22, 8), "INACTIVE");
  EXPECT_EQ(rig.text(49, 22, 8), "ACTIVE  ");
}

}  // namespace
