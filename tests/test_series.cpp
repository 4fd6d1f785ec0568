// A series of pagers: the CSV of the list and the log, the refusals before the first pager, and
// the loop through the real programs on the simulated bench.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/csv.h"
#include "app/serieslog.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR and LF as they are stored, which the checks on the log's line ends need. A
// file that does not exist gives an empty string and no error, so a caller may poll for a file
// that is still to come.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// The temporary stream is closed at the end of the statement, so the text is on disk before a
// program started next opens the file. Existing content is replaced.
void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// ---- CSV ----

TEST(Csv, RecordsAsRfc4180ReadsThem) {
  // `fields` and `lines` run in parallel: `lines[i]` is the line, counted from 1, on which record
  // i begins.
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
    // Fatal on purpose of the loop below: it indexes the records by the expected count and would
    // read past the end if fewer came back.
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

// The fields are those that lose something under careless quoting: a comma, double quotes, outer
// spaces, a line break, and an empty field at the very end, which only the last comma gives away.
TEST(Csv, WrittenFieldsReadBackAsThemselves) {
  const std::vector<std::string> fields = {"plain", "a, b", "say \"hi\"", " padded ", "two\nlines",
                                           ""};
  const csv::Parsed p = csv::parse(csv::line(fields));
  ASSERT_EQ(p.error, "");
  // One record, although the text spans two lines: the break inside "two\nlines" must have been
  // quoted.
  ASSERT_EQ(p.records.size(), 1u);
  EXPECT_EQ(p.records[0].fields, fields);
}

// A spreadsheet runs a cell that begins with = + - @, a tab or a carriage return as a formula;
// such a value, and one that begins with the ' that marks the others, is written with one ' more.
TEST(Csv, FormulaLikeValuesAreGuardedAndComeBackExactly) {
  const std::pair<std::string, std::string> cases[] = {
      {"=cmd|'/C calc'!A0", "'=cmd|'/C calc'!A0"}, {"+1", "'+1"}, {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"}, {"\tx", "'\tx"}, {"\rx", "'\rx"}, {"'x", "''x"}, {"''", "'''"},
      {"plain", "plain"}, {"a=b", "a=b"}, {"", ""},
  };
  for (const auto& [value, field] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(csv::guarded(value), field);
    EXPECT_EQ(csv::unguarded(csv::guarded(value)), value);
  }
}

// ---- the log that --resume reads ----

// A series of two rows on one key, and a log of it as the series writes it.
struct LogFixture {
  std::vector<std::string> keys = {"address.1.PN"};
  k40::serieslog::Inputs inputs = {std::string(64, 'a'), std::string(64, 'b')};
  std::vector<k40::serieslog::Row> rows = {{{"1004000"}, std::string(64, '1')},
                                           {{"=1004008"}, std::string(64, '2')}};
  std::string header() const { return k40::serieslog::header_line(keys, inputs); }
  std::string ok_line(int row) const {
    k40::serieslog::Entry e;
    e.time = "2027-01-03T01:02:03Z";
    e.row = row;
    e.cells = rows[static_cast<std::size_t>(row - 1)].cells;
    e.result = k40::serieslog::result_ok;
    e.reason = "written and verified";
    e.sent = rows[static_cast<std::size_t>(row - 1)].sent;
    return k40::serieslog::line(e);
  }
  k40::serieslog::Taken read(const std::string& text) const {
    return k40::serieslog::read(text, keys, inputs, rows);
  }
};

TEST(SeriesLog, ALogAsWrittenReadsBackWithItsRowsDone) {
  const LogFixture f;
  const std::string no_power =
      "2027-01-03T01:02:09Z,1,1004000,no power,\" No power supply error!\",,,,,,,,\r\n";
  const k40::serieslog::Taken t = f.read(f.header() + no_power + f.ok_line(2));
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.done, std::vector<bool>({false, true}));
  EXPECT_EQ(t.lines, std::vector<std::string>({no_power, f.ok_line(2)}));
  EXPECT_TRUE(contains(f.ok_line(2), ",'=1004008,")) << f.ok_line(2);
}

// Each line that the series did not write as it stands refuses the whole log, naming the line.
TEST(SeriesLog, ALineTheSeriesDidNotWriteIsRefusedWithItsNumber) {
  const LogFixture f;
  // "TIME,1,1004000,ok,written and verified,HASH,,,,,,,\r\n"
  const std::string ok = f.ok_line(1);
  auto with = [&ok](const std::string& from, const std::string& to) {
    std::string s = ok;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string hash1(64, '1'), hash2(64, '2');
  struct Case {
    const char* name;
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {"cut after ok", ok.substr(0, ok.find(",ok,") + 3) + "\r\n",
       "line 3: 4 fields for the header's 13"},
      {"a field more", with("\r\n", ",\r\n"), "line 3: 14 fields for the header's 13"},
      {"row 3abc", with(",1,", ",3abc,"), "line 3: the row \"3abc\" is not a row of the list (1 to 2"},
      {"row +1", with(",1,", ",+1,"), "line 3: the row \"+1\" is not a row"},
      {"row with a space", with(",1,", ", 1,"), "line 3: the row \" 1\" is not a row"},
      {"row 01", with(",1,", ",01,"), "line 3: the row \"01\" is not a row"},
      {"row 0", with(",1,", ",0,"), "line 3: the row \"0\" is not a row"},
      {"row past the list", with(",1,", ",3,"), "line 3: the row \"3\" is not a row"},
      {"row that wraps to 1 in 32 bits", with(",1,", ",4294967297,"),
       "line 3: the row \"4294967297\" is not a row"},
      {"another row's values", with(",1004000,", ",1004008,"),
       "line 3: the values are not those of row 1 of the list"},
      {"a result word not written", with(",ok,", ",OK,"),
       "line 3: the result \"OK\" is not one the series writes (ok, fail, no power, refused, stopped, "
       "no backup, skipped)"},
      {"the hash of another row", with(hash1, hash2),
       "line 3: sha256 sent is not the SHA-256 of the configuration row 1 sends"},
      {"a hash in capitals", with(hash1, std::string(64, 'A')), "line 3: sha256 sent is not"},
      {"no hash on ok", with(hash1, ""), "line 3: sha256 sent is not"},
      {"a hash on no power", with(",ok,", ",no power,"),
       "line 3: sha256 sent is given on a line of result \"no power\""},
      {"a value under the record of the inputs", with(",,\r\n", ",x,\r\n"),
       "line 3: a value under the header's "},
      {"a before sha256 that is no hash", with(hash1 + ",,", hash1 + ",xyz,2004000 2004008 2004016 2004024"),
       "line 3: before sha256 is not a SHA-256"},
      {"before addresses without their hash", with(hash1 + ",,", hash1 + ",,2004000 2004008 2004016 2004024"),
       "line 3: before addresses are not"},
      {"before addresses of another form", with(hash1 + ",,", hash1 + "," + hash2 + ",2004000;2004008"),
       "line 3: before addresses are not"},
      {"a time not written so", with("2027-01-03T01:02:03Z", "yesterday"),
       "line 3: the time \"yesterday\" is not as the series writes it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const k40::serieslog::Taken t = f.read(f.header() + f.ok_line(2) + c.line);
    EXPECT_EQ(t.error.substr(0, c.error.size()), c.error) << t.error;
  }
  EXPECT_EQ(f.read(f.header() + ok).error, "");  // the line the cases change is itself taken
}

// ---- the series through k40eedi-sim ----

class Series : public ::testing::Test {
 protected:
  fs::path dir;
  // Every test starts from two files made here. T.BIN does not exist yet, so the simulator creates
  // it with the factory content; the tests copy it as their bench pagers. T.CFG is the template
  // that the series write. A fatal failure here keeps the test body from running.
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // six X's.
    char name[] = "/tmp/k40series.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
    // The template: the simulated pager's factory content, read as --read saves it.
    ASSERT_EQ(run("--fast --pager T.BIN --read T.CFG").status, 0);
  }
  void TearDown() override { fs::remove_all(dir); }
  // File names in `args` are relative, and the tests look for the same files under `dir`, so both
  // sides depend on the program running in that folder.
  rig::Outcome run(const std::string& args) { return rig::run_program(dir, "k40eedi-sim", args); }
};

// The pager files of a bench: `count` factory pagers, P01.BIN, P02.BIN, ...
fs::path bench(const fs::path& dir, const std::string& name, int count, const fs::path& pager) {
  // The folder must not hold pagers of the same number already: copy_file throws when its target
  // exists.
  fs::create_directory(dir / name);
  for (int i = 1; i <= count; ++i) {
    char file[16];
    // Two digits keep the names in number order when sorted, up to P99.BIN, which is what ties
    // "the third pager" to P03.BIN in the tests.
    std::snprintf(file, sizeof file, "P%02d.BIN", i);
    fs::copy_file(pager, dir / name / file);
  }
  return dir / name;
}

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
      // Addresses the rows leave to the template (2-4 here) are every pager's and are not compared.
      {"one address in two rows", "address.1.PN\n1004000\n1004008\n1004000\n",
       "L.csv lines 2 and 4: rows 1 and 3 give the same address 1004000 (address.1.PN, "
       "address.1.PN)"},
      {"one address in two columns of two rows", "address.1.PN,address.2.PN\n1004000,1004008\n1004016,1004000\n",
       "L.csv lines 2 and 3: rows 1 and 2 give the same address 1004000 (address.1.PN, "
       "address.2.PN)"},
  };
  const fs::path pagers = bench(dir, "B", 1, dir / "T.BIN");
  const std::vector<std::uint8_t> pager = rig::read_bytes(pagers / "P01.BIN");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spit(dir / "L.csv", c.list);
    const rig::Outcome r = run("--fast --pagers B --write-each T.CFG --units L.csv --log G.csv");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: " + c.says)) << r.err;
    EXPECT_TRUE(contains(r.err, "no pager was touched")) << r.err;
    EXPECT_FALSE(contains(r.err, "connect the pager")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "G.csv"));
    EXPECT_EQ(rig::read_bytes(pagers / "P01.BIN"), pager);
  }
}

// ---- the loop on the bench ----

// A list of `rows` addresses for address 1, one per row, in the template's frame.
std::string address_list(int rows) {
  // Row i, from 0, gets 1004000 + 8 * i. Steps of 8 leave the remainder modulo 8 alone, and that
  // remainder is the frame in POCSAG. The hold time alternates between empty and 100: three rows
  // give "1004000,", "1004008,100" and "1004016,".
  std::string s = "address.1.PN,options.LCD hold time\n";
  for (int i = 0; i < rows; ++i)
    s += std::to_string(1004000 + 8 * i) + (i % 2 == 0 ? ",\n" : ",100\n");
  return s;
}

// The header is kept as record 0, so the line of the n-th pager is at index n. The check is EXPECT
// because ASSERT cannot be used in a function that returns a value; callers assert the size before
// they index.
std::vector<csv::Record> log_records(const fs::path& p) {
  const csv::Parsed parsed = csv::parse(slurp(p));
  EXPECT_EQ(parsed.error, "") << p;
  return parsed.records;
}

// The PN of address 1 that a pager file holds, as k40eedi-cfg shows it.
std::string pn_of(const fs::path& dir, const fs::path& pager) {
  // The search text is 6 characters long, so the address starts at `at + 6` and has 7 digits. The
  // first match in the output is taken. When there is none, the empty result fails the caller's
  // comparison.
  const rig::Outcome r = rig::run_program(dir, "k40eedi-cfg", "show --accept '" + pager.string() + "'");
  const std::size_t at = r.out.find("PN = \"");
  return at == std::string::npos ? "" : r.out.substr(at + 6, 7);
}

// An independent tool gives the digest that the log is compared with. It prints 64 hex digits and
// then the file name, of which only the digits are read. If it fails to run, the string is short
// or empty and matches no digest.
std::string sha256_of(const fs::path& p) {
  std::FILE* f = ::popen(("sha256sum '" + p.string() + "'").c_str(), "r");
  char hex[65] = {};
  if (f == nullptr) return {};
  const std::size_t n = std::fread(hex, 1, 64, f);
  ::pclose(f);
  return std::string(hex, n);
}

// Columns of a log line: time, row, the two keys, result, reason, sha256 sent, before sha256,
// before addresses.
constexpr std::size_t col_row = 1, col_pn = 2, col_result = 4, col_sent = 6, col_before = 7,
                      col_before_addresses = 8;

TEST_F(Series, TwentyRowsOnTwentyTwoPagersWithTwoFaultyOnes) {
  const fs::path pagers = bench(dir, "B", 22, dir / "T.BIN");
  spit(dir / "L.csv", address_list(20));
  const rig::Outcome r = run("--fast --pagers B --fault stuck-bits@3 --fault drop-out@12 "
                             "--write-each T.CFG --units L.csv --log G.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: connect the pager for row 3 of 20 "
                              "(address.1.PN=1004016)\n"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 20 done, 2 failed, 0 left\n")) << r.err;
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_EQ(log.size(), 23u);  // the header and one line per pager
  EXPECT_EQ(log[0].fields[0], "time");
  EXPECT_EQ(log[0].fields[col_before], "before sha256");
  EXPECT_EQ(log[0].fields[9], "template sha256:" + sha256_of(dir / "T.CFG"));
  EXPECT_EQ(log[0].fields[10], "list sha256:" + sha256_of(dir / "L.csv"));
  int row = 1;
  for (int pager = 1; pager <= 22; ++pager) {
    const csv::Record& line = log[static_cast<std::size_t>(pager)];
    SCOPED_TRACE("pager " + std::to_string(pager));
    ASSERT_EQ(line.fields.size(), log[0].fields.size());
    EXPECT_EQ(line.fields[col_row], std::to_string(row));
    // Every value sent is logged: the rows that leave the hold time to the template log its value.
    EXPECT_EQ(line.fields[3], row % 2 == 0 ? "100" : log[1].fields[3]);
    EXPECT_FALSE(line.fields[3].empty());
    char file[16];
    std::snprintf(file, sizeof file, "P%02d.BIN", pager);
    const bool faulty = pager == 3 || pager == 12;
    EXPECT_EQ(line.fields[col_result], faulty ? "fail" : "ok");
    // Every pager of the bench held the template's pager before, and its backup says so, but for
    // the stuck bits of pager 3, which its read shows already.
    EXPECT_EQ(line.fields[col_before] == sha256_of(dir / "T.BIN"), pager != 3);
    EXPECT_EQ(line.fields[col_before_addresses], "2004000 2004008 2004016 2004024");
    if (!faulty) {
      EXPECT_EQ(pn_of(dir, pagers / file), line.fields[col_pn]);
      EXPECT_EQ(line.fields[col_sent], sha256_of(pagers / file));  // the pager holds what was sent
      ++row;
    }
  }
}

// At the slower speeds the decoder's reset at the start of every write waits well over the
// second after which the bench takes a pager away: the bench must wait for the transfer itself,
// or it removes the first pager before it is written and gives its row to the next one.
TEST_F(Series, TheBenchLeavesEachPagerInPlaceForItsWholeWriteAtEverySpeed) {
  for (const char* speed : {"Speed 4", "Low 5", "Interrupt"}) {
    SCOPED_TRACE(speed);
    fs::remove_all(dir / "B");
    fs::remove(dir / "G.csv");
    const fs::path pagers = bench(dir, "B", 3, dir / "T.BIN");
    spit(dir / "L.csv", address_list(3));
    const rig::Outcome r = run(std::string("--fast --pagers B --speed '") + speed +
                               "' --write-each T.CFG --units L.csv --log G.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 3 done, 0 failed, 0 left\n")) << r.err;
    const std::vector<csv::Record> log = log_records(dir / "G.csv");
    ASSERT_EQ(log.size(), 4u);
    for (int pager = 1; pager <= 3; ++pager) {
      const csv::Record& line = log[static_cast<std::size_t>(pager)];
      EXPECT_EQ(line.fields[col_before_addresses], "2004000 2004008 2004016 2004024");
      char file[16];
      std::snprintf(file, sizeof file, "P%02d.BIN", pager);
      EXPECT_EQ(line.fields[col_sent], sha256_of(pagers / file));
    }
  }
}

// Three rows meet two pagers, so the first run ends with row 3 open and status 1. The second run
// gets another folder with one fresh pager, since a bench always starts from the files it finds.
TEST_F(Series, ABenchUsedUpEndsTheSeriesAndResumeGoesOn) {
  bench(dir, "B", 2, dir / "T.BIN");
  bench(dir, "C", 1, dir / "T.BIN");
  spit(dir / "L.csv", address_list(3));
  const std::string series = " --write-each T.CFG --units L.csv --log G.csv";
  rig::Outcome r = run("--fast --pagers B" + series);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: the bench has no more pagers; the series ends\n"));
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 2 done, 0 failed, 1 left\n")) << r.err;

  // Another list is refused, and the log stays as it was.
  const std::string kept = slurp(dir / "G.csv");
  // Its first three rows equal those of L.csv, and still it counts as another list: the log is
  // tied to the list as a whole, not to the rows done so far.
  spit(dir / "M.csv", address_list(4));
  r = run("--fast --pagers C --write-each T.CFG --units M.csv --log G.csv --resume");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "G.csv records a series of another list than M.csv")) << r.err;
  EXPECT_EQ(slurp(dir / "G.csv"), kept);

  r = run("--fast --pagers C --resume" + series);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "connect the pager for row 3 of 3")) << r.err;
  EXPECT_FALSE(contains(r.err, "row 1 of 3")) << r.err;
  // The two pagers of the first run are counted in, so the sum describes the whole series and not
  // just this run.
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 3 done, 0 failed, 0 left\n")) << r.err;
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_EQ(log.size(), 4u);
  // The old log must be an exact prefix of the new one: resuming appends and rewrites nothing, the
  // header included.
  EXPECT_EQ(slurp(dir / "G.csv").substr(0, kept.size()), kept);
  EXPECT_EQ(log[3].fields[col_row], "3");
  EXPECT_EQ(pn_of(dir, dir / "C" / "P01.BIN"), "1004016");
}

// A pager that already holds what a verified row sent is not written again: --resume on the same
// bench meets the pager it programmed first, says so, logs it as skipped and goes on with the
// next one.
TEST_F(Series, APagerThatHoldsAVerifiedRowIsSkipped) {
  bench(dir, "B", 1, dir / "T.BIN");
  spit(dir / "L.csv", address_list(2));
  const std::string series = " --write-each T.CFG --units L.csv --log G.csv";
  ASSERT_EQ(run("--fast --pagers B" + series).status, 1);  // row 2 left
  const std::vector<std::uint8_t> programmed = rig::read_bytes(dir / "B" / "P01.BIN");
  fs::copy_file(dir / "T.BIN", dir / "B" / "P02.BIN");
  const rig::Outcome r = run("--fast --pagers B --resume" + series);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: this pager already holds row 1 "
                              "(address.1.PN=1004000); remove it\n"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 2 done, 0 failed, 0 left\n")) << r.err;
  EXPECT_EQ(rig::read_bytes(dir / "B" / "P01.BIN"), programmed);
  EXPECT_EQ(pn_of(dir, dir / "B" / "P02.BIN"), "1004008");
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].fields[col_result], "skipped");
  EXPECT_EQ(log[2].fields[col_before], log[1].fields[col_sent]);
  EXPECT_EQ(log[2].fields[col_sent], "");
  EXPECT_EQ(log[3].fields[col_result], "ok");
  // The log with its skipped line resumes.
  EXPECT_EQ(run("--fast --pagers B --resume" + series).status, 0);
}

// The header records the program, the speed and the port: a resume with another is refused,
// naming it, and the log stays as it was.
TEST_F(Series, AResumeWithAnotherSpeedIsRefusedNamingIt) {
  bench(dir, "B", 1, dir / "T.BIN");
  spit(dir / "L.csv", address_list(2));
  const std::string series = " --write-each T.CFG --units L.csv --log G.csv";
  ASSERT_EQ(run("--fast --pagers B --speed Interrupt" + series).status, 1);
  const std::string kept = slurp(dir / "G.csv");
  EXPECT_TRUE(contains(kept, ",speed:Interrupt,port:simulated\r\n")) << kept;
  EXPECT_TRUE(contains(kept, ",program:k40eedi-sim " K40_VERSION)) << kept;
  const rig::Outcome r = run("--fast --pagers B --resume" + series);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: G.csv records a series run with speed Interrupt, not "
                              "Speed 3; no pager was touched"))
      << r.err;
  EXPECT_EQ(slurp(dir / "G.csv"), kept);
}

// A run with a signal raised at an event of the lines (sim/signal_at.h).
rig::Outcome run_with_signal(const fs::path& dir, const std::string& at, const std::string& args) {
  ::setenv("K40EEDI_SIM_SIGNAL_AT", at.c_str(), 1);
  // The child inherits the variable from this process. It is removed right after, or the resumed
  // run of the same test would be hit by the signal too.
  rig::Outcome r = rig::run_program(dir, "k40eedi-sim", args);
  ::unsetenv("K40EEDI_SIM_SIGNAL_AT");
  return r;
}

// The count runs over the whole series: 300 - 256 = 44, so the signal falls early in the second
// pager's image. That pager must still be finished and logged, because a half-written one would be
// of no use, and only then does the run stop.
TEST_F(Series, CtrlCDuringAPagerFinishesItAndResumeDoesTheRest) {
  bench(dir, "B", 5, dir / "T.BIN");
  spit(dir / "L.csv", address_list(4));
  const std::string series = " --write-each T.CFG --units L.csv --log G.csv";
  // SIGINT in the image write of the second pager (256 data bytes a pager).
  rig::Outcome r = run_with_signal(dir, "INT:page-byte:300", "--fast --pagers B" + series);
  // 128 + 2, the shell's customary status for SIGINT, though here the program ends by itself.
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_TRUE(contains(r.err, "interrupted: stopping once the write and its read-back have ended"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 2 done, 0 failed, 2 left\n")) << r.err;
  EXPECT_FALSE(contains(r.err, "row 3 of 4")) << r.err;
  EXPECT_EQ(log_records(dir / "G.csv").size(), 3u);

  // The bench goes on with the pagers left: the third and on.
  fs::remove(dir / "B" / "P01.BIN");
  // Both written pagers have to go, or the new run would begin with P01.BIN again. Three files
  // remain for the two open rows, so one is left over.
  fs::remove(dir / "B" / "P02.BIN");
  r = run("--fast --pagers B --resume" + series);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 4 done, 0 failed, 0 left\n")) << r.err;
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_EQ(log.size(), 5u);
  // Without failures the line index equals the row number, across the seam between the two runs
  // too.
  for (std::size_t i = 1; i < log.size(); ++i) {
    EXPECT_EQ(log[i].fields[col_row], std::to_string(i));
    EXPECT_EQ(log[i].fields[col_result], "ok");
  }
}

// The program is started by hand here, since the signal has to be sent while it runs. Without
// --fast there is a real wait between two pagers in which SIGINT can arrive.
TEST_F(Series, CtrlCWhileWaitingForAPagerStopsAtOnce) {
  // On the real clock: the second pager comes a second after the first is removed, and SIGINT
  // comes as soon as the program asks for it.
  const fs::path pagers = bench(dir, "B", 2, dir / "T.BIN");
  const std::vector<std::uint8_t> second = rig::read_bytes(pagers / "P02.BIN");
  spit(dir / "L.csv", address_list(2));
  const fs::path err = dir / "err.txt";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves with _exit on failure, so it neither runs the test program's exit handlers
    // nor goes on with the remaining tests as a second copy.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // The file is how the parent follows the program; its path is absolute, so the chdir before
    // does not matter.
    std::freopen(err.c_str(), "w", stderr);
    ::execl(K40_BINARY_DIR "/k40eedi-sim", "k40eedi-sim", "--pagers", "B",
            "--write-each", "T.CFG", "--units", "L.csv", "--log", "G.csv", nullptr);
    ::_exit(127);
  }
  // At most 3000 waits of 10 ms, about 30 seconds. The signal is sent even if the text never came,
  // so a stalled program is still asked to stop and the checks below show what it said.
  for (int i = 0; i < 3000 && !contains(slurp(err), "row 2 of 2"); ++i) ::usleep(10000);
  ::kill(pid, SIGINT);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  const std::string said = slurp(err);
  // WIFEXITED matters: the program has to catch SIGINT and return 130 itself, not be ended by the
  // signal.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 130) << said;
  EXPECT_TRUE(contains(said, "interrupted: stopping; no pager is being written")) << said;
  EXPECT_TRUE(contains(said, "k40eedi-sim: series: 1 done, 0 failed, 1 left\n")) << said;
  EXPECT_FALSE(contains(said, "write: reset\nk40eedi-sim: write: reset")) << said;
  EXPECT_EQ(rig::read_bytes(pagers / "P02.BIN"), second);
}

// Four pagers take 4 * 256 = 1024 data bytes, so byte 1100 is number 76 of the fifth. SIGKILL
// cannot be caught, so the four lines must have reached the file before the fifth pager began.
TEST_F(Series, AKilledRunLeavesItsLogWhole) {
  bench(dir, "B", 6, dir / "T.BIN");
  spit(dir / "L.csv", address_list(6));
  // SIGKILL in the image write of the fifth pager.
  const rig::Outcome r = run_with_signal(
      dir, "9:page-byte:1100", "--fast --pagers B --write-each T.CFG --units L.csv --log G.csv");
  EXPECT_EQ(r.status, 128 + 9);  // as the shell that ran it reports a SIGKILL
  const std::string text = slurp(dir / "G.csv");
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_EQ(log.size(), 5u);  // the header and the four pagers before
  // The last line has its CR LF, so a resumed run can append after it. The size check above also
  // makes `size() - 2` valid.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  for (const csv::Record& line : log) EXPECT_EQ(line.fields.size(), log[0].fields.size());
}

TEST_F(Series, ATemplateThatFailsTheChecksIsTakenOnlyWithAccept) {
  bench(dir, "B", 1, dir / "T.BIN");
  fs::copy_file(K40_SOURCE_DIR "/tests/fixtures/cfg/checksum-error.cfg", dir / "BAD.CFG");
  spit(dir / "L.csv", address_list(1));
  const std::string series = "--fast --pagers B --write-each BAD.CFG --units L.csv --log G.csv";
  rig::Outcome r = run(series);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "BAD.CFG: Checksum error!; nothing was sent. Add --accept")) << r.err;
  // The second run depends on this as well: a log left by the refusal would stop it, because it
  // does not pass --resume.
  EXPECT_FALSE(fs::exists(dir / "G.csv"));
  r = run(series + " --accept");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "series: 1 done, 0 failed, 0 left")) << r.err;
}

TEST_F(Series, TheBenchOptionsGoTogether) {
  bench(dir, "B", 1, dir / "T.BIN");
  spit(dir / "L.csv", address_list(1));
  const std::string series = " --write-each T.CFG --units L.csv --log G.csv";
  // Each row breaks one rule and is otherwise complete. The third and fifth name a single write,
  // where a folder of pagers or a pager's number has no meaning.
  const std::pair<std::string, std::string> cases[] = {
      {"--fast --pager T.BIN" + series, "a series needs --pagers FOLDER here"},
      {"--fast --pagers B --pager T.BIN" + series, "give --pager or --pagers, not both"},
      {"--fast --pagers B --write T.CFG", "--pagers goes with --write-each or --read-each"},
      {"--fast --pagers B --no-power" + series, "--no-power is refused with --pagers"},
      {"--fast --fault stuck-bits@2 --write T.CFG", "--fault NAME@N goes with --pagers"},
  };
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args);
    const rig::Outcome r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: " + says)) << r.err;
    EXPECT_FALSE(fs::exists(dir / "G.csv"));
  }
}

TEST_F(Series, ReadEachSavesEveryPagerOnFromTheHighestNumber) {
  const fs::path pagers = bench(dir, "B", 3, dir / "T.BIN");
  fs::create_directory(dir / "R");
  spit(dir / "R" / "007.cfg", "not replaced");
  const rig::Outcome r = run("--fast --pagers B --fault stuck-bits@2 --read-each R --log G.csv");
  EXPECT_EQ(r.status, 1) << r.err;  // the second pager's data fail the checks
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: read and saved to R/008.CFG\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: read and saved to R/009.CFG\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 2 read, 1 failed\n")) << r.err;
  EXPECT_EQ(slurp(dir / "R" / "007.cfg"), "not replaced");
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_EQ(log.size(), 4u);
  const std::vector<std::string> header = {"time", "pager", "file", "address.1.PN", "address.2.PN",
                                           "address.3.PN", "address.4.PN", "result", "reason",
                                           "sha256 read", "before sha256", "before addresses"};
  EXPECT_EQ(log[0].fields, header);
  EXPECT_EQ(log[1].fields[2], "R/008.CFG");
  EXPECT_EQ(log[1].fields[3], "2004000");
  EXPECT_EQ(log[1].fields[6], "2004024");
  EXPECT_EQ(log[1].fields[9], sha256_of(dir / "R" / "008.CFG"));
  // What each pager held as read, before the checks: the pager with stuck bits, which fails
  // them, is told apart from the others by it.
  EXPECT_EQ(log[1].fields[10], sha256_of(dir / "T.BIN"));
  EXPECT_EQ(log[1].fields[11], "2004000 2004008 2004016 2004024");
  EXPECT_NE(log[2].fields[10], sha256_of(dir / "T.BIN"));
  EXPECT_EQ(log[2].fields[10].size(), 64u);
  EXPECT_EQ(log[3].fields[10], sha256_of(dir / "T.BIN"));
  EXPECT_EQ(log[2].fields[7], "fail");
  EXPECT_EQ(log[2].fields[2], "");
  EXPECT_EQ(log[3].fields[2], "R/009.CFG");
  EXPECT_EQ(rig::read_bytes(dir / "R" / "009.CFG"), rig::read_bytes(dir / "T.CFG"));
  (void)pagers;
}

TEST_F(Series, AnExistingLogIsKeptUnlessResumed) {
  // The list is a good one, so the existing log is the only cause left for the refusal.
  spit(dir / "L.csv", std::string("address.1.PN,options.LCD hold time\n") + good_rows);
  spit(dir / "G.csv", "someone's record\n");
  bench(dir, "B", 1, dir / "T.BIN");
  const rig::Outcome r = run("--fast --pagers B --write-each T.CFG --units L.csv --log G.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "G.csv exists; no pager was touched. Add --resume")) << r.err;
  EXPECT_EQ(slurp(dir / "G.csv"), "someone's record\n");
}

// ---- hostile logs, formula cells ----

TEST_F(Series, AResumeTakesOnlyLinesTheSeriesWroteAndRefusesAForgedOne) {
  const fs::path pagers = bench(dir, "B", 2, dir / "T.BIN");
  spit(dir / "L.csv", "address.1.PN,folder.0.Title\n1004000,=1+2\n1004008,@home\n1004016,-5\n");
  const std::string series = " --write-each T.CFG --units L.csv --log G.csv";
  rig::Outcome r = run("--fast --pagers B" + series);
  EXPECT_EQ(r.status, 1) << r.err;
  // The cells a spreadsheet would run are written as text.
  const std::string text = slurp(dir / "G.csv");
  EXPECT_TRUE(contains(text, ",1,1004000,'=1+2,ok,")) << text;
  EXPECT_TRUE(contains(text, ",2,1004008,'@home,ok,")) << text;

  // A line made up to mark row 3 done, by a row number that is not one as the series writes it.
  const std::vector<std::uint8_t> third = rig::read_bytes(dir / "T.BIN");
  fs::remove_all(dir / "C");
  bench(dir, "C", 1, dir / "T.BIN");
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  std::vector<std::string> forged = log[2].fields;
  forged[col_row] = "3abc";
  spit(dir / "G.csv", text + csv::line(forged));
  r = run("--fast --pagers C --resume" + series);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: G.csv line 4: the row \"3abc\" is not a row of the "
                              "list (1 to 3 in plain digits); no pager was touched"))
      << r.err;
  EXPECT_EQ(rig::read_bytes(dir / "C" / "P01.BIN"), third);

  // The log as written resumes with the values as they were, their ' taken off again.
  spit(dir / "G.csv", text);
  r = run("--fast --pagers C --resume" + series);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "series: 3 done, 0 failed, 0 left")) << r.err;
  EXPECT_TRUE(contains(slurp(dir / "G.csv"), ",3,1004016,'-5,ok,"));
  (void)pagers;
}

// ---- runs at the same time ----

// k40eedi-sim on the real clock in the background, its standard error in a file.
class Background {
 public:
  Background(const fs::path& dir, const std::vector<std::string>& args, const char* err_name)
      : err_(dir / err_name) {
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);  // a group of its own with a parent in the session: a stop stops it
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      if (std::freopen(err_.c_str(), "w", stderr) == nullptr) ::_exit(127);
      std::vector<char*> argv = {const_cast<char*>("k40eedi-sim")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(K40_BINARY_DIR "/k40eedi-sim", argv.data());
      ::_exit(127);
    }
  }
  ~Background() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::kill(pid_, SIGCONT);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string said() const { return slurp(err_); }
  // Waits up to 30 s until it has said `text`.
  bool says(const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
      if (contains(said(), text)) return true;
      ::usleep(10000);
    }
    return false;
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  // Whether it is stopped (job control) within `ms` milliseconds.
  bool stopped_within(int ms) const {
    for (int i = 0; i < ms; ++i) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(raw)) return true;
      ::usleep(1000);
    }
    return false;
  }
  // Its exit status; a stop on its way out is continued (and would be a fault of the test).
  int wait() {
    int raw = 0;
    for (;;) {
      if (::waitpid(pid_, &raw, WUNTRACED) != pid_) return -1;
      if (!WIFSTOPPED(raw)) break;
      ADD_FAILURE() << "stopped at its end";
      ::kill(pid_, SIGCONT);
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

 private:
  fs::path err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t end = std::min(s.find(' ', at), s.size());
    if (end > at) w.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return w;
}

// While a series runs, its log and its bench are its own: a second run on either is refused at
// its start with status 1, and touches no pager.
TEST_F(Series, ASecondRunOnALogOrABenchInUseIsRefused) {
  bench(dir, "B", 2, dir / "T.BIN");
  const fs::path other = bench(dir, "C", 1, dir / "T.BIN");
  const std::vector<std::uint8_t> untouched = rig::read_bytes(other / "P01.BIN");
  spit(dir / "L.csv", address_list(2));
  Background first(dir, words("--pagers B --write-each T.CFG --units L.csv --log G.csv"), "1.err");
  ASSERT_TRUE(first.says("row 2 of 2")) << first.said();
  const std::pair<std::string, std::string> cases[] = {
      {"--pagers C --write-each T.CFG --units L.csv --log G.csv --resume",
       "G.csv is in use by another series; no pager was touched"},
      {"--pagers C --write-each T.CFG --units L.csv --log G.csv",
       "G.csv is in use by another series; no pager was touched"},
      {"--pagers C --read-each . --log G.csv", "G.csv is in use by another series"},
      {"--pagers B --write-each T.CFG --units L.csv --log H.csv",
       "the folder of pagers 'B' is in use by another k40eedi-sim"},
  };
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args);
    const rig::Outcome r = run("--fast " + args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: " + says)) << r.err;
    EXPECT_EQ(rig::read_bytes(other / "P01.BIN"), untouched);
  }
  EXPECT_FALSE(fs::exists(dir / "H.csv"));
  first.signal(SIGINT);
  EXPECT_EQ(first.wait(), 130) << first.said();
  EXPECT_EQ(log_records(dir / "G.csv").size(), 2u);
}

// Two fresh series started together on one log: one makes the log and programs its pagers; the
// other is refused (in use, or an existing log once the first has ended) and touches none.
TEST_F(Series, TwoSeriesStartedTogetherOnOneLogNeverBothRun) {
  constexpr int tries = 10;
  spit(dir / "L.csv", address_list(3));
  for (int t = 0; t < tries; ++t) {
    SCOPED_TRACE("try " + std::to_string(t));
    fs::remove(dir / "G.csv");
    for (const char* b : {"B", "C"}) {
      fs::remove_all(dir / b);
      bench(dir, b, 3, dir / "T.BIN");
    }
    const std::string series = " --write-each T.CFG --units L.csv --log G.csv >/dev/null 2>";
    const std::string cmd = "cd '" + dir.string() + "' && { { '" K40_BINARY_DIR "/k40eedi-sim' "
                            "--fast --pagers B" + series + "b.err; echo $? >b.st; } & "
                            "{ '" K40_BINARY_DIR "/k40eedi-sim' --fast --pagers C" + series +
                            "c.err; echo $? >c.st; } & wait; }";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const int b = std::stoi(slurp(dir / "b.st")), c = std::stoi(slurp(dir / "c.st"));
    ASSERT_TRUE((b == 0) != (c == 0)) << slurp(dir / "b.err") << slurp(dir / "c.err");
    const std::string loser = b == 0 ? "C" : "B";
    const std::string said = slurp(dir / (b == 0 ? "c.err" : "b.err"));
    EXPECT_TRUE((b | c) == 1 ? contains(said, "G.csv is in use by another series")
                             : contains(said, "G.csv exists; no pager was touched"))
        << said;
    for (const char* p : {"P01.BIN", "P02.BIN", "P03.BIN"})
      EXPECT_EQ(rig::read_bytes(dir / loser / p), rig::read_bytes(dir / "T.BIN"));
    EXPECT_EQ(log_records(dir / "G.csv").size(), 4u);
  }
}

// Two --read-each runs into one folder: every pager read is saved under a number of its own,
// and each log's hash is that of the file it names.
TEST_F(Series, TwoReadEachRunsIntoOneFolderNeverSaveOverEachOther) {
  constexpr int tries = 10;
  constexpr int pagers = 4;
  for (int t = 0; t < tries; ++t) {
    SCOPED_TRACE("try " + std::to_string(t));
    fs::remove_all(dir / "R");
    fs::create_directory(dir / "R");
    for (const char* b : {"B", "C"}) {
      fs::remove_all(dir / b);
      bench(dir, b, pagers, dir / "T.BIN");
      fs::remove(dir / (std::string(b) + ".csv"));
    }
    const std::string cmd = "cd '" + dir.string() + "' && for b in B C; do '" K40_BINARY_DIR
                            "/k40eedi-sim' --fast --pagers $b --read-each R --log $b.csv "
                            ">/dev/null 2>&1 & done; wait";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> named;
    for (const char* b : {"B", "C"})
      for (std::size_t i = 1; i < log_records(dir / (std::string(b) + ".csv")).size(); ++i) {
        const csv::Record line = log_records(dir / (std::string(b) + ".csv"))[i];
        ASSERT_EQ(line.fields[7], "ok");
        named.push_back(line.fields[2]);
        EXPECT_EQ(line.fields[9], sha256_of(dir / line.fields[2])) << line.fields[2];
      }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end());
    EXPECT_EQ(named.size(), 2u * pagers);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir / "R"),
                                                     fs::directory_iterator())),
              2u * pagers);
  }
}

// ---- the bench ----

// The pager file holds what the log says it was sent the moment the log says so.
TEST_F(Series, APagerIsStoredBeforeTheLogRecordsIt) {
  const fs::path pagers = bench(dir, "B", 2, dir / "T.BIN");
  spit(dir / "L.csv", address_list(2));
  Background run(dir, words("--pagers B --write-each T.CFG --units L.csv --log G.csv"), "1.err");
  bool logged = false;
  for (int i = 0; i < 10000 && !logged; ++i) {
    ::usleep(1000);
    logged = contains(slurp(dir / "G.csv"), ",ok,");
  }
  ASSERT_TRUE(logged) << run.said();
  run.signal(SIGSTOP);  // within a millisecond or two of the log's line
  ASSERT_TRUE(run.stopped_within(2000));
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1].fields[col_result], "ok");
  EXPECT_EQ(sha256_of(pagers / "P01.BIN"), log[1].fields[col_sent]);
  run.signal(SIGKILL);
  run.signal(SIGCONT);
  EXPECT_EQ(run.wait(), 128 + SIGKILL);
}

TEST_F(Series, FoldersThatCannotBeWrittenAreRefusedAtStart) {
  fs::permissions(dir, fs::perms::all);
  const fs::path pagers = bench(dir, "B", 1, dir / "T.BIN");
  spit(dir / "L.csv", address_list(1));
  // The pager file may be written by anyone; its folder only by its owner.
  fs::permissions(pagers / "P01.BIN", fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::others_read | fs::perms::others_write);
  fs::permissions(pagers, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const fs::path d = dir;
  unprivileged::run([&d] {
    const rig::Outcome r = rig::run_program(
        d, "k40eedi-sim", "--fast --pagers B --write-each T.CFG --units L.csv --log G.csv");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: cannot write the pager file")) << r.err;
    EXPECT_FALSE(contains(r.err, "connect the pager")) << r.err;
  });
  EXPECT_FALSE(fs::exists(dir / "G.csv"));
  // A folder for --read-each that cannot take the files is refused as well, before any pager.
  fs::permissions(pagers, fs::perms::all);
  fs::create_directory(dir / "R");
  fs::permissions(dir / "R", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  unprivileged::run([&d] {
    const rig::Outcome r = rig::run_program(d, "k40eedi-sim", "--fast --pagers B --read-each R --log H.csv");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: cannot write R/001.CFG: Permission denied; no pager "
                                "was touched"))
        << r.err;
  });
  EXPECT_FALSE(fs::exists(dir / "H.csv"));
}

// ---- stops ----

// A stop signal in the second pager's write: the pager logged as stopped, the summary said, then
// the exit status of the signal; --resume goes on from the row stopped.
TEST_F(Series, AStopSignalDuringAPagerLogsItAndSaysTheSummary) {
  for (const char* sig : {"TERM", "QUIT"}) {
    SCOPED_TRACE(sig);
    fs::remove(dir / "G.csv");
    fs::remove_all(dir / "B");
    bench(dir, "B", 3, dir / "T.BIN");
    spit(dir / "L.csv", address_list(3));
    const std::string series = " --write-each T.CFG --units L.csv --log G.csv";
    const rig::Outcome r =
        run_with_signal(dir, std::string(sig) + ":page-byte:300", "--fast --pagers B" + series);
    const int number = std::string(sig) == "TERM" ? SIGTERM : SIGQUIT;
    EXPECT_EQ(r.status, 128 + number) << r.err;
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: series: 1 done, 1 failed, 2 left\n")) << r.err;
    const std::vector<csv::Record> log = log_records(dir / "G.csv");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].fields[col_row], "2");
    EXPECT_EQ(log[2].fields[col_result], "stopped");
    EXPECT_EQ(log[2].fields[col_sent], "");

    fs::remove(dir / "B" / "P01.BIN");
    const rig::Outcome again = run("--fast --pagers B --resume" + series);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(again.err, "connect the pager for row 2 of 3")) << again.err;
  }
}

TEST_F(Series, ReadEachStopsAtTheLastNumberBeforeTheNextPager) {
  const fs::path pagers = bench(dir, "B", 2, dir / "T.BIN");
  fs::create_directory(dir / "R");
  spit(dir / "R" / "998.CFG", "kept");
  rig::Outcome r = run("--fast --pagers B --read-each R --log G.csv");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: read and saved to R/999.CFG\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: R is full: it holds R/999.CFG, the last number; the "
                              "series stops. Give another folder for the next pagers\n"))
      << r.err;
  EXPECT_FALSE(contains(r.err, "connect the next pager (1 read so far)")) << r.err;
  EXPECT_TRUE(contains(r.err, "series: 1 read, 0 failed")) << r.err;
  EXPECT_EQ(log_records(dir / "G.csv").size(), 2u);

  r = run("--fast --pagers B --read-each R --log H.csv");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: R is full: it holds R/999.CFG, the last number; no "
                              "pager was touched"))
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "H.csv"));
  (void)pagers;
}

TEST_F(Series, CtrlCDuringAReadSavesAndLogsThatPagerAndSaysSo) {
  bench(dir, "B", 2, dir / "T.BIN");
  fs::create_directory(dir / "R");
  const rig::Outcome r = run_with_signal(dir, "INT:SCL-rise:200", "--fast --pagers B --read-each R --log G.csv");
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_TRUE(contains(r.err, "interrupted: stopping once this pager has been read, saved and "
                              "logged\n"))
      << r.err;
  EXPECT_FALSE(contains(r.err, "nothing will be saved")) << r.err;
  EXPECT_TRUE(contains(r.err, "read and saved to R/001.CFG")) << r.err;
  const std::vector<csv::Record> log = log_records(dir / "G.csv");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].fields[9], sha256_of(dir / "R" / "001.CFG"));
}

// Ctrl-Z while the series waits for a pager stops it there and then, not after the next pager.
TEST_F(Series, AJobControlStopWhileWaitingForAPagerIsTakenAtOnce) {
  bench(dir, "B", 3, dir / "T.BIN");
  spit(dir / "L.csv", address_list(3));
  Background run(dir, words("--pagers B --write-each T.CFG --units L.csv --log G.csv"), "1.err");
  ASSERT_TRUE(run.says("row 2 of 3")) << run.said();
  run.signal(SIGTSTP);
  EXPECT_TRUE(run.stopped_within(2000)) << run.said();
  EXPECT_FALSE(contains(run.said(), "write: reset\nk40eedi-sim: write: reset")) << run.said();
  run.signal(SIGCONT);
  run.signal(SIGINT);
  EXPECT_EQ(run.wait(), 130) << run.said();
  EXPECT_TRUE(contains(run.said(), "series: 1 done, 0 failed, 2 left")) << run.said();
}

}  // namespace
