// Switching public folders on and off with Space, Enter or Tab on their Active field: only the
// first inactive folder can be switched on, within the slots its predecessors leave, and
// switching a folder off switches off all folders after it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "tests/support/edit_script.h"

namespace {

using edit_test::EditorTest;

struct Activation {
  const char* what;
  const char* length0;      // folder 0's length; the others hold "01"
  std::uint8_t active;      // folders 0 to active-1 are active
  std::uint8_t folder;      // the Active field the key is pressed on
  const char* length;       // that folder's length before
  std::uint16_t key;
  std::uint8_t active_after;
  const char* length_after;
};

const Activation cases[] = {
    {"defaults: the first inactive folder", "01", 12, 12, "01", key::space, 13, "01"},
    {"a folder behind an inactive one", "01", 12, 14, "00", key::space, 12, "00"},
    {"an active folder and all after it", "01", 12, 3, "01", key::enter, 3, "01"},
    {"95 used, 20 wanted: cut to the rest", "85", 11, 11, "20", key::space, 12, "05"},
    {"a length of 00 stays off", "01", 12, 12, "00", edit_test::tab, 12, "01"},
    {"no slot left", "89", 12, 12, "05", key::space, 12, "05"},
    {"exactly the slots left", "88", 12, 12, "01", key::enter, 13, "01"},
    {"one slot left, seven wanted", "88", 12, 12, "07", edit_test::tab, 13, "01"},
    {"folder 0 switches off every folder", "01", 12, 0, "01", key::space, 0, "01"},
    {"the last folder on", "01", 15, 15, "01", key::space, 16, "01"},
    {"the last folder off", "01", 16, 15, "01", key::space, 15, "01"},
};

// Test names and failure messages show the case by its description.
void PrintTo(const Activation& a, std::ostream* os) { *os << a.what; }

class FolderActivation : public EditorTest, public ::testing::WithParamInterface<Activation> {};

TEST_P(FolderActivation, KeepsTheActiveFoldersARunWithinTheSlots) {
  const Activation& c = GetParam();
  script.then([&c] {
    std::memcpy(pubbox[0].length, c.length0, 2);
    for (int f = 0; f < 16; ++f) pubbox[f].active = f < c.active ? 0 : 1;
    std::memcpy(pubbox[c.folder].length, c.length, 2);
    edit_test::go_to(field::folder_active, c.folder);
  });
  script.keys({c.key});
  run();

  for (int f = 0; f < 16; ++f)
    EXPECT_EQ(pubbox[f].active, f < c.active_after ? 0 : 1) << "folder " << f;
  EXPECT_STREQ(pubbox[c.folder].length, c.length_after);
  // The page shows the new values, and the cursor stays on the folder's Active field.
  const int column = 17 + 16 * (c.folder % 4), row = 7 + 5 * (c.folder / 4);
  EXPECT_EQ(rig.text(column, row, 8), c.folder < c.active_after ? "ACTIVE  " : "INACTIVE");
  EXPECT_EQ(rig.text(column, row - 1, 2), c.length_after);
  EXPECT_EQ(mode, field::folder_active);
  EXPECT_EQ(submode, c.folder);
  EXPECT_EQ(cursor_column(), column);
  EXPECT_EQ(cursor_row(), row);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderActivation, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Activation>& param_info) {
                           std::string name;
                           for (const char* p = param_info.param.what; *p != '\0'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(EditorTest, AFolderBehindAnInactiveOneIsNotRedrawn) {
  // Nothing at all happens: not even the screen changes.
  std::string before;
  script.then([&before, this] {
    edit_test::go_to(field::folder_active, 14);
    before = rig.row(22);
  });
  script.keys({key::space});
  run();
  EXPECT_EQ(rig.row(22), before);
  EXPECT_EQ(pubbox[14].active, 1);
}

TEST_F(EditorTest, SwitchingOnAndOffAgainGivesTheFolderBack) {
  script.keys({key::space, key::space}).then([] {
    EXPECT_EQ(pubbox[12].active, 1);
    EXPECT_EQ(pubbox[11].active, 0);
  });
  script.keys({key::space});
  run_from(field::folder_active, 12);
  EXPECT_EQ(pubbox[12].active, 0);
  EXPECT_EQ(pubbox[13].active, 1);
}

}  // namespace
