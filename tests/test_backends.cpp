// The table of back ends: the README's list of ports holds its rows, each --port value goes to
// its row, and the access checks name what keeps a user from a device and what to do.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ports/backends.h"
#include "tests/support/readme.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace {

std::string backticked(const std::vector<std::string>& forms) {
  std::string s;
  for (const std::string& f : forms) s += (s.empty() ? "`" : ", `") + f + "`";
  return s;
}

std::string option_of(const ports::Backend& b) {
  std::string o = "K40_";
  for (const char* c = b.word; *c != '\0'; ++c)
    o += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return o;
}

bool readme_has_heading(const std::string& heading) {
  std::ifstream in(std::filesystem::path(K40_SOURCE_DIR) / "README.md");
  for (std::string line; std::getline(in, line);)
    if (line == heading) return true;
  return false;
}

TEST(Backends, TheReadmesListOfPortsIsTheTable) {
  const auto rows = rig::readme_table("### Choosing a port");
  const auto table = ports::all_backends();
  ASSERT_EQ(rows.size(), table.size() + 1) << "the header and one row per back end";
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ports::Backend& b = table[i];
    const std::vector<std::string>& r = rows[i + 1];
    ASSERT_EQ(r.size(), 5u) << b.word;
    EXPECT_EQ(r[0], backticked(b.forms) + (i == 0 ? " (the default)" : "")) << b.word;
    EXPECT_EQ(r[1], b.name) << b.word;
    EXPECT_EQ(r[2], b.package) << b.word;
    EXPECT_EQ(r[3], "`" + option_of(b) + "`") << b.word;
    EXPECT_EQ("### " + r[4], b.section) << b.word;
    EXPECT_TRUE(readme_has_heading(b.section)) << b.section;
  }
}

TEST(Backends, EachPortGoesToItsRow) {
  const auto table = ports::all_backends();
  const ports::Backend* parallel = &table[0];
  const bool has_default = parallel->ops != nullptr;
  struct Case {
    const char* port;
    const char* row;  // its word; null: no row
  };
  const Case cases[] = {
      {"", "parport"},
      {"parport1", "parport"},
      {"ftdi", "ftdi"},
      {"ftdi:K40A0001", "ftdi"},
      {"ftdi:0403:6014", "ftdi"},
      {"gpio", "gpio"},
      {"gpio:/dev/gpiochip0", "gpio"},
      // Names no other row takes are the default's, which refuses them with the ports it found;
      // without the default, no row takes them.
      {"ftdix", has_default ? "parport" : nullptr},
      {"0x378", has_default ? "parport" : nullptr},
  };
  for (const Case& c : cases) {
    const ports::Backend* b = ports::backend_for(c.port);
    if (c.row == nullptr) {
      EXPECT_EQ(b, nullptr) << c.port;
    } else {
      ASSERT_NE(b, nullptr) << c.port;
      EXPECT_STREQ(b->word, c.row) << c.port;
    }
  }
}

// On whatever machine runs the test: each row's check says what it found and how to mend it.
TEST(Backends, EveryFindingOfEachRowNamesItsFix) {
  for (const ports::Backend* b : ports::backends())
    for (const ports::Finding& f : b->ops->check_access()) {
      EXPECT_FALSE(f.what.empty()) << b->word;
      EXPECT_FALSE(f.fix.empty()) << b->word << ": " << f.what;
    }
}

// The device checks, on files that stand for device nodes, as a user who is not root.
class DeviceAccess : public ::testing::Test {
 protected:
  rig::TempFolder folder{"k40-access"};
  std::string node(const char* name, mode_t mode, gid_t gid) {
    const std::string path = (folder.path() / name).string();
    std::ofstream(path).put('\n');
    EXPECT_EQ(::chown(path.c_str(), ::geteuid(), gid), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the fixtures' groups need root to set";
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  }
};

TEST_F(DeviceAccess, EachFindingNamesTheNodeAndItsFix) {
  const group* lp = ::getgrnam("lp");
  if (lp == nullptr) GTEST_SKIP() << "no group lp";
  struct Case {
    const char* what;
    std::string path;
    std::string finding;  // a part of the finding; empty: none
    std::string fix;      // a part of its fix
  };
  const std::vector<Case> cases = {
      {"a node anyone may use", node("open", 0666, 0), "", ""},
      {"a node of a group the user is not in", node("grouped", 0660, lp->gr_gid),
       "belongs to the group lp, which you are not in", "sudo adduser \"$USER\" lp"},
      {"a node of root's group", node("rooted", 0660, 0), "gives no group read and write",
       "udev rule"},
      {"a node whose group may not write", node("readonly", 0640, lp->gr_gid),
       "gives no group read and write", "udev rule"},
      {"no node at all", (folder.path() / "missing").string(), "cannot look at", "connect"},
  };
  unprivileged::run([&] {
    for (const Case& c : cases) {
      const std::vector<ports::Finding> f = ports::check_device(c.path);
      if (c.finding.empty()) {
        EXPECT_TRUE(f.empty()) << c.what;
        continue;
      }
      ASSERT_EQ(f.size(), 1u) << c.what;
      EXPECT_NE(f[0].what.find(c.path), std::string::npos) << c.what << ": " << f[0].what;
      EXPECT_NE(f[0].what.find(c.finding), std::string::npos) << c.what << ": " << f[0].what;
      EXPECT_NE(f[0].fix.find(c.fix), std::string::npos) << c.what << ": " << f[0].fix;
    }
  });
}

TEST(UdevRule, FoundInAnyOfItsFoldersElseNamedWithItsFix) {
  rig::TempFolder a{"k40-rules"}, b{"k40-rules"};
  const std::vector<std::string> folders = {a.path().string(), b.path().string()};
  EXPECT_EQ(ports::check_udev_rule("60-k40eedi-gpio.rules", folders).size(), 1u);
  std::ofstream(b.path() / "60-k40eedi-gpio.rules") << "SUBSYSTEM==\"gpio\"\n";
  EXPECT_TRUE(ports::check_udev_rule("60-k40eedi-gpio.rules", folders).empty());
  const auto missing = ports::check_udev_rule("60-k40eedi-ftdi.rules", folders);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].what.find("60-k40eedi-ftdi.rules"), std::string::npos);
  EXPECT_NE(missing[0].fix.find("udevadm control --reload"), std::string::npos);
}

}  // namespace
