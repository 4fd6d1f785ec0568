// A series of pagers: the CSV of the list and the log, the refusals before the first pager, and
// the loop through the real programs on the simulated bench.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/csv.h"
#include "tests/support/files.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// ---- CSV ----

TEST(Csv, RecordsAsRfc4180ReadsThem) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> fields;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"plain, LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CRLF, no final break", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"empty cells", "a,b,c\n,,\n", {{"a", "b", "c"}, {"", "", ""}}, {1, 2}},
      {"quoted comma and quote", "k\n\"x, \"\"y\"\"\"\n", {{"k"}, {"x, \"y\""}}, {1, 2}},
      {"a line break inside quotes counts", "k\n\"two\nlines\"\nz\n",
       {{"k"}, {"two\nlines"}, {"z"}}, {1, 2, 4}},
      {"blank lines make no record", "k\n\n1\n\n", {{"k"}, {"1"}}, {1, 3}},
      {"a byte-order mark is skipped", "\xEF\xBB\xBFk\n\xC3\xA4\n", {{"k"}, {"\xC3\xA4"}}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const csv::Parsed p = csv::parse(c.text);
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.records.size(), c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(p.records[i].fields, c.fields[i]);
      EXPECT_EQ(p.records[i].line, c.lines[i]);
    }
  }
}

TEST(Csv, MalformedTextIsRefusedNamingItsLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"k\n\"open\n", "line 2: a quoted field is not closed"},
      {"k\n\"a\"b\n", "line 2: text after a closing quote"},
      {"k\na\"b\n", "line 2: a double quote inside a field that does not begin with one"},
      {"k\n\xFF\n", "line 2: a field that is not UTF-8 text"},
      {"k\n\xC0\xAF\n", "line 2: a field that is not UTF-8 text"},
      {"k\ra\n", "line 1: a carriage return without a line feed"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(csv::parse(text).error, error);
  }
}

TEST(Csv, WrittenFieldsReadBackAsThemselves) {
  const std::vector<std::string> fields = {"plain", "a, b", "say \"hi\"", " padded ", "two\nlines",
                                           ""};
  const csv::Parsed p = csv::parse(csv::line(fields));
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.records.size(), 1u);
  EXPECT_EQ(p.records[0].fields, fields);
}

// ---- the series through k40eedi-sim ----

class Series : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char name[] = "/tmp/k40series.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
    // The template: the simulated pager's factory content, read as --read saves it.
    ASSERT_EQ(run("--fast --pager T.BIN --read T.CFG").status, 0);
  }
  void TearDown() override { fs::remove_all(dir); }
  rig::Outcome run(const std::string& args) { return rig::run_program(dir, "k40eedi-sim", args); }
};

// Rows the template takes: the factory pager's addresses are 2004000-2004024, one per frame.
const char* const good_rows = "1004000,\n1004008,100\n";

TEST_F(Series, ARefusedRowStopsTheStartNamingItsLineAndNoPagerIsTouched) {
  struct Case {
    const char* name;
    std::string list;
    std::string says;
  };
  const Case cases[] = {
      {"a value set refuses", "address.1.PN,options.LCD hold time\n1004000,\n1004008,999\n",
       "L.csv line 3: options.\"LCD hold time\" = \"999\" is refused; allowed: 000-255"},
      {"an address refusal", "address.1.PN\n1004000\n2004008\n",
       "L.csv line 3: address 1: \"Same address error!  Please re-enter the address.\""},
      {"a key that is not known", "address.1.PN,options.Colour\n1004000,x\n",
       "L.csv line 1: no key \"options.Colour\""},
      {"a key given twice", "address.1.PN,address.1.PN\n1004000,1004000\n",
       "L.csv line 1: the key address.1.PN is given twice"},
      {"a row short of a value", "address.1.PN,options.LCD hold time\n1004000\n",
       "L.csv line 2: 1 values for 2 keys"},
      {"text that is no CSV", "address.1.PN\n\"1004000\n", "L.csv line 2: a quoted field is not closed"},
      {"a header alone", "address.1.PN\n", "L.csv has no rows"},
  };
  const std::vector<std::uint8_t> pager = rig::read_bytes(dir / "T.BIN");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spit(dir / "L.csv", c.list);
    const rig::Outcome r = run("--fast --pager T.BIN --write-each T.CFG --units L.csv --log G.csv");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: " + c.says)) << r.err;
    EXPECT_TRUE(contains(r.err, "no pager was touched")) << r.err;
    EXPECT_FALSE(contains(r.err, "connect the pager")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "G.csv"));
    EXPECT_EQ(rig::read_bytes(dir / "T.BIN"), pager);
  }
}

TEST_F(Series, AnExistingLogIsKeptUnlessResumed) {
  spit(dir / "L.csv", std::string("address.1.PN,options.LCD hold time\n") + good_rows);
  spit(dir / "G.csv", "someone's record\n");
  const rig::Outcome r = run("--fast --pager T.BIN --write-each T.CFG --units L.csv --log G.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "G.csv exists; no pager was touched. Add --resume")) << r.err;
  EXPECT_EQ(slurp(dir / "G.csv"), "someone's record\n");
}

}  // namespace
