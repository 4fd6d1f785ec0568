// k40eedi-cfg: the program on the fixture files against the expected text beside them, the text
// form against the editor's own load and save (F4 then F3 through the rig) for random
// configurations, every kind of text line it refuses, set in place, and the editing rules the
// text form shares with the editor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/config.h"
#include "40VK/edit.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/cfgtext.h"
#include "app/program.h"
#include "tests/support/cfg_editor.h"
#include "tests/support/edit_script.h"

namespace {

namespace fs = std::filesystem;
using cfg_test::Bytes;
using cfg_test::read_bytes;
using cfg_test::write_bytes;

const fs::path fixtures = fs::path(K40_SOURCE_DIR) / "tests" / "fixtures" / "cfg";
// run_in_shell changes directory before it starts the tool, so this path has to be absolute; a
// relative one would be looked up under the test's own directory.
const fs::path tool = fs::path(K40_BINARY_DIR) / "k40eedi-cfg";

// Binary mode keeps the bytes as they are, so the comparisons with expected text are exact down to
// line ends. A file that cannot be opened reads as an empty string, with no error of its own.
std::string read_text(const fs::path& name) {
  std::ifstream f(name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// An older file of that name is replaced. The stream is closed when the function returns, so the
// whole text is in the file before a program started afterwards opens it.
void write_text(const fs::path& name, const std::string& text) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f << text;
}

// Inside single quotes the shell expands nothing, so dollar signs, double quotes and backslashes
// in an argument reach the tool unchanged. A single quote cannot stand there, so it becomes four
// characters that close the quotes, give an escaped quote and open them again: it's turns into
// 'it'\''s'. An empty string becomes '' and still counts as an argument.
std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// One run of the program in directory `dir`, with what it printed.
struct Outcome {
  // Stays -1 for a run that gave no exit status, a value that no case expects.
  int status = -1;
  std::string out, err;
};

// The tool in `dir` through the shell: `feed` is a pipe's source put before it (or nothing), and
// `input` the redirection of its standard input (or nothing).
Outcome run_in_shell(const std::vector<std::string>& args, const fs::path& dir, const std::string& feed,
                     const std::string& input) {
  // The process id keeps test processes that run side by side out of each other's output. Within
  // one process the names repeat, so runs must follow one another, and each run's files are read
  // before they are removed.
  const fs::path out = fs::temp_directory_path() / ("k40-cfg-out-" + std::to_string(getpid()));
  const fs::path err = out.string() + ".err";
  // A pipe binds tighter than &&, so with a feed the command reads: cd 'dir' && cat in.toml |
  // 'tool' 'import' '-' 'new.cfg'. The cd therefore holds for the feed as well, and a failed cd
  // runs neither. Relative names in the arguments come back in the tool's messages just as the
  // tests wrote them.
  std::string command = "cd " + shell_quoted(dir.string()) + " && " + feed + shell_quoted(tool.string());
  for (const std::string& a : args) command.append(" ").append(shell_quoted(a));
  // The redirections stand after the tool's arguments and so apply to the tool alone, not to the
  // command that feeds it.
  command += input + " >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string());
  // system returns a wait status and not the exit code, hence the two macros. The shell's status
  // is that of the last command in the pipeline, which is the tool, so a feed that breaks off does
  // not change the result. If the shell itself did not exit normally, the status is -1.
  const int raw = std::system(command.c_str());
  Outcome r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_text(out);
  r.err = read_text(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// The standard input is a file even when `input` is empty. A program that reads it then meets the
// end of file at once, instead of waiting on the terminal of whoever runs the tests.
Outcome run(const std::vector<std::string>& args, const fs::path& dir, const std::string& input = "") {
  const fs::path in = fs::temp_directory_path() / ("k40-cfg-out-" + std::to_string(getpid()) + ".in");
  write_text(in, input);
  Outcome r = run_in_shell(args, dir, "", " <" + shell_quoted(in.string()));
  fs::remove(in);
  return r;
}

// The same, with the standard input fed by the shell command `feed` through a pipe.
Outcome run_fed(const std::vector<std::string>& args, const fs::path& dir, const std::string& feed) {
  // The feed may be endless, such as cat /dev/zero: it ends when the tool exits and the pipe has
  // no reader left. The call thus returns only if the tool stops reading by itself.
  return run_in_shell(args, dir, feed + " | ", "");
}

// A newline at the end of the text adds no empty last line, and an empty text gives no lines at
// all. An empty line in the middle is kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Every message of the program starts with its name.
void expect_named_messages(const std::string& err) {
  // rfind with position 0 can match only at the very start, so it gives 0 for a line with the
  // prefix and npos otherwise. An empty text passes; a continuation line without the name fails,
  // which is why the test that also expects the usage text does not call this.
  for (const std::string& line : lines_of(err)) EXPECT_EQ(line.rfind("k40eedi-cfg: ", 0), 0u) << line;
}

// Searching backwards from position 0 compares the start only and does not scan the rest. An empty
// prefix is true for any string, so a case that expects no output needs a check of its own.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A table row's name as a test name: letters and digits, the rest as '_'.
std::string case_name(std::string n) {
  // GoogleTest takes only letters, digits and underscores in these names and refuses duplicates,
  // so two rows must differ in more than punctuation. The cast matters because isalnum is
  // undefined for a negative char. Example: "diff with --accept" becomes diff_with___accept.
  std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return n;
}

std::string label_of(std::uint8_t m) {
  char text[32];
  fieldlabel(m, text, sizeof text);
  return text;
}

// ---- The program on the fixture files ----

struct FixtureCase {
  const char* name;
  // File names here are relative to the fixture folder, which is the directory the program runs
  // in.
  std::vector<std::string> args;
  const char* expected_out;  // a file in expected/, or "" for no output
  const char* expected_err;  // likewise
  // The rows hold to one scheme: 0 for success, 1 when check or diff has something to report, 2
  // when the program refuses.
  int status;
};

// GoogleTest finds this overload by the argument's type and prints the row's name with it. Without
// it the parameter would be shown as the raw bytes of the struct, pointers included.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class OnFixtures : public ::testing::TestWithParam<FixtureCase> {};

// The program runs right in the fixture folder of the source tree, so rows may use only the
// subcommands that write no file: show, check, diff and export. Tests of import and set work on
// copies, in InPlace below.
TEST_P(OnFixtures, PrintsTheExpectedTextAndStatus) {
  const FixtureCase& c = GetParam();
  const Outcome r = run(c.args, fixtures);
  // The empty name has to be told apart first, since joining it to the path would name the folder
  // expected/ itself and not a file.
  auto expected = [](const char* file) {
    return *file != '\0' ? read_text(fixtures / "expected" / file) : std::string();
  };
  EXPECT_EQ(r.out, expected(c.expected_out));
  EXPECT_EQ(r.err, expected(c.expected_err));
  EXPECT_EQ(r.status, c.status);
  expect_named_messages(r.err);
}

// Some rows lean on each other. export is held to the same text as show, so the two cannot drift
// apart. For checksum-error.cfg, show refuses with status 2 and an empty standard output, while
// check prints its findings there with status 1. With --accept the data are taken, the remarks go
// to the standard error, and the status is again the subcommand's own: 0 for show, 1 for a diff
// that finds differences.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnFixtures,
    ::testing::Values(
        FixtureCase{"show the defaults", {"show", "defaults.cfg"}, "defaults.toml", "", 0},
        FixtureCase{"show every field changed", {"show", "every-field.cfg"}, "every-field.toml", "", 0},
        FixtureCase{"show carried bytes", {"show", "carried.cfg"}, "carried.toml", "", 0},
        FixtureCase{"show as JSON", {"show", "--json", "defaults.cfg"}, "defaults.json", "", 0},
        FixtureCase{"export is the text form", {"export", "defaults.cfg"}, "defaults.toml", "", 0},
        FixtureCase{"a checksum error is refused", {"show", "checksum-error.cfg"}, "", "checksum-error.stderr", 2},
        FixtureCase{"corrected data taken with --accept",
                    {"show", "--accept", "corrected.cfg"}, "corrected-accepted.toml", "corrected-accepted.stderr", 0},
        FixtureCase{"check the defaults", {"check", "defaults.cfg"}, "defaults.check", "", 0},
        FixtureCase{"check every field", {"check", "every-field.cfg"}, "every-field.check", "", 0},
        FixtureCase{"check carried bytes", {"check", "carried.cfg"}, "carried.check", "", 0},
        FixtureCase{"check a checksum error", {"check", "checksum-error.cfg"}, "checksum-error.check", "", 1},
        FixtureCase{"check data the checks correct", {"check", "corrected.cfg"}, "corrected.check", "", 1},
        FixtureCase{"diff every field", {"diff", "defaults.cfg", "every-field.cfg"}, "defaults-every-field.diff", "", 1},
        FixtureCase{"diff carried bytes", {"diff", "defaults.cfg", "carried.cfg"}, "defaults-carried.diff", "", 1},
        FixtureCase{"diff of equal files", {"diff", "carried.cfg", "carried.cfg"}, "", "", 0},
        FixtureCase{"diff with --accept", {"diff", "--accept", "defaults.cfg", "checksum-error.cfg"},
                    "defaults-checksum-error.diff", "defaults-checksum-error.stderr", 1}),
    [](const auto& param_info) { return case_name(param_info.param.name); });

TEST(Program, RefusesWhatItCannotReadOrDoWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the start of the message
  };
  // Only the start of each message is compared. The row for the unknown option expects no more
  // than the program's name, which leaves the words of the argument parser open; the rows about
  // files pin the reason as well.
  const Case cases[] = {
      {{}, "k40eedi-cfg: A subcommand is required"},
      {{"show"}, "k40eedi-cfg: FILE is required"},
      {{"show", "--bogus", "defaults.cfg"}, "k40eedi-cfg: "},
      {{"show", "missing.cfg"}, "k40eedi-cfg: cannot read missing.cfg: No such file or directory"},
      {{"check", "missing.cfg"}, "k40eedi-cfg: cannot read missing.cfg"},
      {{"check", "expected"}, "k40eedi-cfg: expected is a folder, not a regular file"},
      {{"diff", "defaults.cfg", "corrected.cfg"}, "k40eedi-cfg: corrected.cfg: the editor's load would ask \"Data error!"},
      {{"export", "checksum-error.cfg"}, "k40eedi-cfg: checksum-error.cfg: the editor's load would ask"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args, fixtures);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(starts_with(r.err, c.err));
    expect_named_messages(r.err);
  }
}

// A file shorter than the layout is named by its size before what the checks find in it.
TEST(Program, AShortFileIsNamedByItsSizeFirst) {
  const cfg_test::InTempDir dir;
  {
    // The inner block ends the stream's life, so the text is flushed and closed before the program
    // opens the file. Its two lines have 12 and 15 bytes, the 27 that the message below counts.
    std::ofstream text(dir.path() / "text.cfg");
    text << "[address.1]\nPN = \"1004000\"\n";
  }
  // 370 is the 256 bytes of the memory image and three arrays of 38 entries: 256 + 114. What the
  // checks find in the bytes read as FF follows this note, so the test compares the start only.
  const std::string note =
      "k40eedi-cfg: text.cfg is 27 bytes long, not the 370 of a configuration file; the load "
      "reads the bytes it lacks as FF (a text form goes through k40eedi-cfg import)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", "text.cfg"}, {"check", "text.cfg"}}) {
    const Outcome r = run(args, dir.path());
    EXPECT_TRUE(starts_with(r.err, note)) << r.err;
  }
}

TEST(Program, AnUnknownCommandIsNamedWithTheUsage) {
  const Outcome r = run({"frobnicate", "defaults.cfg"}, fixtures);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  // The usage text follows the message on lines without the program's name, so the first line is
  // compared whole and the rest only searched. The ASSERT comes before lines[0] is read, which
  // would be undefined for an empty output.
  const std::vector<std::string> lines = lines_of(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "k40eedi-cfg: unknown command \"frobnicate\"; the commands are show, check, diff, export, "
                      "import, set");
  EXPECT_NE(r.err.find("Usage: k40eedi-cfg"), std::string::npos) << r.err;
}

TEST(Program, HelpAndVersion) {
  const Outcome help = run({"--help"}, fixtures);
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"show", "check", "diff", "export", "import", "set"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  // The text of the version is left open, so that a new version number needs no change here; the
  // test wants only some output and status 0.
  const Outcome version = run({"--version"}, fixtures);
  EXPECT_EQ(version.status, 0);
  EXPECT_FALSE(version.out.empty());
  const Outcome sub = run({"import", "--help"}, fixtures);
  EXPECT_EQ(sub.status, 0);
  EXPECT_NE(sub.out.find("--force"), std::string::npos);
}

// ---- import(export(F)) against the editor's F4 then F3 ----

std::uint8_t pick(std::mt19937& rng, int low, int high) {
  // Both ends are included. The distribution works on int because the standard does not allow it
  // for one-byte types, so `low` and `high` must lie within 0-255 or the cast would cut the
  // result.
  return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(low, high)(rng));
}

// pick gives 0-99, so 85 is true for the 85 values 0-84, 0 is never true and 100 always is. Each
// call uses up a draw, so adding one changes every configuration that follows from the same seed.
bool chance(std::mt19937& rng, int percent) { return pick(rng, 0, 99) < percent; }

// `from` must not be empty, and its last index must fit the one-byte result of pick. The
// characters are equally likely as long as none is repeated in `from`.
char pick_char(std::mt19937& rng, const std::string& from) {
  return from[pick(rng, 0, static_cast<int>(from.size()) - 1)];
}

// `value` as `width` decimal digits, the item's NUL left as it is.
void put_digits(char* item, int value, int width) {
  // Fills from the last digit to the first, with zeros in front: 7 in width 3 gives 007. Digits
  // beyond the width are lost, so 100 in width 2 would give 00; callers keep their values within
  // the field.
  for (int i = width - 1; i >= 0; --i, value /= 10) item[i] = static_cast<char>('0' + value % 10);
}

// A valid address number; `frame` -1 for any frame.
void pick_pn(std::mt19937& rng, char* pn, int frame) {
  // Draws until dpda_pn accepts the number. The range drawn from includes the two gaps in the
  // allowed numbers, 2007664-2007671 and 2045056-2045063, and those draws are thrown away here.
  // The bits and the frame it computes are not used. `pn` must have room for seven digits and the
  // NUL.
  for (;;) {
    std::uint32_t n = std::uniform_int_distribution<std::uint32_t>(8, 2097143)(rng);
    // Replaces the low three bits and keeps the rest: 2004001 with frame 5 becomes 2004005. Both
    // ends of the range lie on borders of blocks of eight, 8-15 at the bottom and 2097136-2097143
    // at the top, so the new number cannot leave it.
    if (frame >= 0) n = (n & ~7u) | static_cast<std::uint32_t>(frame);
    std::snprintf(pn, 8, "%07u", n);
    std::uint8_t bits[18], f[3];
    if (dpda_pn(pn, bits, f) == 1) return;
  }
}

// Random values in every field, as field editing could leave them, and random carried bytes and
// entries on the read side; the file the editor's encoder builds of them in a fresh program.
Bytes random_saved_file(std::mt19937& rng) {
  // Repeats only when the encoder refuses the draw. The fields are globals of the editor, so each
  // try begins with the start calls instead of what the try before left behind, and the random
  // generator simply goes on.
  for (;;) {
    program_startvalues();
    initram();
    for (int a = 0; a < 4; ++a) {
      // Mostly the partner's frame (the low three bits of its number), so that both may be active.
      const bool same_frame = a % 2 == 1 && chance(rng, 85);
      // The partner is the entry before, already drawn in this loop, so an even index must come
      // first. For a partner of 2004005 the frame asked for is 5; the remaining odd addresses get
      // any frame, which covers pairs whose frames differ.
      pick_pn(rng, address[a].pn, same_frame ? std::atoi(address[a - 1].pn) & 7 : -1);
      address[a].pnenable = chance(rng, 80) ? 1 : 0;
      for (std::uint8_t m = field::message_type; m <= field::disp_type_d; ++m) {
        const Listfield f = listfield(m, static_cast<std::uint8_t>(a));
        // A list's table can hold rows that its field does not offer, such as CHINESE for Disp.
        // type C, so the row is drawn again until listoffers agrees. The loop ends only because
        // each list offers at least one row.
        do *f.item = pick(rng, 0, f.rows - 1);
        while (!listoffers(m, *f.item));
      }
    }
    for (std::uint8_t m = field::page3; m < field::count; ++m) {
      const Listfield f = listfield(m, 0);
      // A null item marks a field that is no list. Such fields are filled one by one further down.
      if (f.item == nullptr) continue;
      do *f.item = pick(rng, 0, f.rows - 1);
      while (!listoffers(m, *f.item));
    }
    // Active folders come first, so one count describes which are on. `left` is the number of
    // message slots not yet given to an active folder; inactive folders get a length too, but it
    // takes nothing from `left`.
    const int active = pick(rng, 0, 16);
    int left = pbox_slots;
    for (int k = 0; k < 16; ++k) {
      for (int i = 0; i < 9; ++i) pubbox[k].title[i] = static_cast<char>(pick(rng, 0x20, 0x7E));
      int length = pick(rng, 1, 99);
      // Keeps one slot for each active folder still to come. With 100 slots and three active
      // folders the first may take at most 100 - 2 = 98, the second what is left less 1, the third
      // all the rest, so no active length falls below 1.
      if (k < active) length = std::min(length, left - (active - k - 1));
      if (k < active) left -= length;
      put_digits(pubbox[k].length, length, 2);
      // Here 0 means active and 1 inactive, the reverse of pnenable above, where 1 is active.
      pubbox[k].active = k < active ? 0 : 1;
    }
    for (int i = 0; i < 20; ++i) hellomsg[i] = static_cast<char>(pick(rng, 0x20, 0x7E));
    // Upper-case digits only, since field editing stores tones in upper case; a lower-case letter
    // would be a state the editor cannot leave.
    for (char* tone : {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone})
      for (int i = 0; i < 4; ++i) tone[i] = pick_char(rng, "0123456789ABCDEF");
    put_digits(lcdholdtime, pick(rng, 0, holdtime_max), 3);
    put_digits(lcdcontbase, pick(rng, contbase_min, contbase_max), 2);
    for (int i = 0; i < 8; ++i) channelfreq[i] = pick_char(rng, "0123456789 .");
    // No F among the letters: the pager cannot show it in the model number, and the text form
    // refuses it.
    for (int i = 0; i < 6; ++i) modelnum[i] = pick_char(rng, "0123456789ABCDE ");
    // These are the bytes and entries as read from a pager, not edited fields. With random values
    // in place of the start values, a carried byte that gets lost on the way through the text form
    // shows up as a difference.
    for (std::uint8_t& b : databufin) b = pick(rng, 0, 255);
    for (std::uint8_t& e : rarray3) e = pick(rng, 0, 1);
    if (conv_databufout() != encode::ok) continue;  // two equal addresses: draw again
    deflt5001warray3();
    // The file's layout: the 256 bytes of the image, then the three write arrays of 38 entries in
    // order, 370 bytes in all.
    Bytes file(databufout, databufout + 256);
    for (const std::uint8_t* a : {warray1, warray2, warray3}) file.insert(file.end(), a, a + 38);
    return file;
  }
}

// A file from outside: random bytes, with decoder arrays of mostly 0 and 1, mostly sound fixed
// entries and checksum, sometimes a sound folder table (now and then one folder of all 100
// slots), sometimes an address number the encoder refuses.
Bytes random_foreign_file(std::mt19937& rng) {
  using namespace layout;
  Bytes f(file_size);
  for (std::uint8_t& b : f) b = pick(rng, 0, 255);
  // Runs from the first array to the end of the file. About one entry in twenty keeps its random
  // byte, so the load also meets entries that are neither 0 nor 1.
  for (int i = file_array1; i < file_size; ++i)
    if (chance(rng, 95)) f[static_cast<std::size_t>(i)] = pick(rng, 0, 1);
  // Has to come after the random fill, which would overwrite these entries. In the remaining tenth
  // of the files they are left to chance.
  if (chance(rng, 90)) {
    for (int i : a3::fixed_ones) f[static_cast<std::size_t>(file_array3 + i)] = 1;
    for (int i : a3::fixed_zeros) f[static_cast<std::size_t>(file_array3 + i)] = 0;
  }
  if (chance(rng, 50)) {
    // A full table is a single folder of 100 slots. Otherwise the lengths are at most 6, so even
    // 16 active folders take no more than 96 and the table stays within the pager's 100.
    const bool full = chance(rng, 10);
    const int active = full ? 1 : pick(rng, 0, 16);
    int slot = 0;
    for (int k = 0; k < 16; ++k) {
      const int length = full ? 100 : pick(rng, 1, 6);
      // A folder is two bytes, its first and its last slot, both included: lengths 4 and 6 give 0,
      // 3 and then 4, 9, and the full folder gives 0, 99. An inactive folder has the mark in its
      // first byte, and its second keeps whatever random value it had.
      f[static_cast<std::size_t>(slots + 2 * k)] = k < active ? static_cast<std::uint8_t>(slot) : slot_inactive;
      if (k < active) f[static_cast<std::size_t>(slots + 2 * k + 1)] = static_cast<std::uint8_t>(slot + length - 1);
      if (k < active) slot += length;
    }
  }
  if (chance(rng, 15)) std::fill_n(f.begin() + file_array2 + second_address, address_bits, 0);
  // Comes last because it is computed from the bytes set above. In the other files the checksum
  // stays random and is mostly wrong, which sends the load through its corrections.
  if (chance(rng, 70)) f[checksum] = checksum254(f.data());
  return f;
}

// import(export(F)) gives what the editor's F4 of F, its answer Y, then F3 give; a refused save
// is refused with the same words for the same address.
void expect_as_the_editor(const Bytes& file) {
  // The reference result comes from the editor's own load and save, and the text form's result is
  // computed apart from it below. An ASSERT here leaves only this helper, so callers look for
  // failures themselves before they go on.
  const cfg_test::Saved editor = cfg_test::editor_load_then_save(file);
  const cfgtext::Checks checks = cfgtext::check(file);
  // The text is made from the corrected bytes, since the editor side answered Y and so went on
  // with the corrected data too.
  const std::string text = cfgtext::to_toml(checks.corrected);
  const cfgtext::Built built = cfgtext::from_toml(text, "F.toml");
  if (editor.ok) {
    ASSERT_TRUE(built.ok) << built.error << "\n" << text;
    EXPECT_EQ(built.file, editor.file) << text;
  } else {
    ASSERT_FALSE(built.ok) << "the editor said: " << editor.message;
    std::string words = editor.message;
    // The editor's message can begin with spaces that place it on the screen; the text form quotes
    // the words without them.
    words.erase(0, words.find_first_not_of(' '));
    // The editor counts addresses from 0 and the text form from 1, so index 0 has to appear as
    // address 1.
    EXPECT_NE(built.error.find(": address " + std::to_string(editor.address + 1) + ": \"" + words + "\""),
              std::string::npos)
        << built.error << "\nthe editor said: " << editor.message;
  }
}

class RoundTrip : public ::testing::Test {
 protected:
  // Neither test names this member; it takes effect by being built before each test and destroyed
  // after it.
  cfg_test::InTempDir tmp;
};

TEST_F(RoundTrip, AFileTheEditorSavedComesBackByteForByte) {
  // The seed is fixed, so a failure comes back on the next run with the same standard library, and
  // the trace's number says which configuration it was. The order of the draws is part of that: a
  // changed draw shifts all later ones.
  std::mt19937 rng(0x40EED1);
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE("configuration " + std::to_string(n));
    const Bytes file = random_saved_file(rng);
    expect_as_the_editor(file);
    // A file that passes the checks needs no correction, so its text is made straight from the
    // file and has to give the same bytes back. This is stricter than agreeing with the editor,
    // which could itself change something.
    if (cfgtext::check(file).passed()) {
      const cfgtext::Built built = cfgtext::from_toml(cfgtext::to_toml(file), "F.toml");
      ASSERT_TRUE(built.ok) << built.error;
      EXPECT_EQ(built.file, file);
    }
    // Stops at the first configuration that fails, since the same cause would otherwise fill the
    // output with up to 200 reports.
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// There is no comparison with the input here, because load and save may change a foreign file.
// What counts is that the text form makes the same changes, or refuses with the same words.
TEST_F(RoundTrip, AFileFromOutsideComesBackAsTheEditorsLoadAndSaveLeaveIt) {
  std::mt19937 rng(0x5001);
  for (int n = 0; n < 150; ++n) {
    SCOPED_TRACE("file " + std::to_string(n));
    expect_as_the_editor(random_foreign_file(rng));
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// ---- Text lines that are refused ----

struct Refusal {
  const char* name;
  // A whole text form, though it gives only the keys under test; the rest take their defaults.
  const char* text;
  const char* error;  // how the error starts
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, NamesTheLineTheKeyAndTheAllowedValues) {
  // The name passed in is used only as the start of the messages; no file in.toml exists. On a
  // refusal the result must hold no bytes, so a caller cannot write half a configuration.
  const cfgtext::Built built = cfgtext::from_toml(GetParam().text, "in.toml");
  EXPECT_FALSE(built.ok);
  EXPECT_TRUE(built.file.empty());
  EXPECT_TRUE(starts_with(built.error, GetParam().error)) << built.error;
}

// Some refusals depend on the defaults. PN 2004000 for address 2 collides because address 1 has
// that number. A length of 90 for folder 0 fails because eleven more folders are active with one
// slot each: 90 + 11 = 101. The line named is that of the key given, even when the address in the
// message is its partner: 2004025 is set for address 4 and has frame 1, but the error speaks of
// address 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        Refusal{"not TOML", "[options]\n\"LCD hold time\" = \"005\n", "in.toml:2: Error while parsing"},
        Refusal{"a key given twice", "[address.1]\nPN = \"2004000\"\nPN = \"2004000\"\n", "in.toml:3: "},
        Refusal{"a fifth address", "[address.5]\nPN = \"2004000\"\n",
                "in.toml:1: unknown table [address.5]; the tables are [address.1]-[address.4], "
                "[folder.0]-[folder.15], [options], [pager], [carried]"},
        Refusal{"folder 16", "[folder.16]\nTitle = \"Folder 16\"\n", "in.toml:1: unknown table [folder.16]"},
        Refusal{"a key of no table", "PN = \"2004000\"\n", "in.toml:1: unknown key \"PN\" outside the tables"},
        Refusal{"an unknown key", "[address.2]\nPIN = \"2004000\"\n",
                "in.toml:2: unknown key \"PIN\" in [address.2]; its keys are PN, Message type, Active, "
                "Disp. type A, Disp. type B, Disp. type C, Disp. type D"},
        Refusal{"the program speed is no key", "[options]\n\"Program speed\" = \"Speed 3\"\n",
                "in.toml:2: unknown key \"Program speed\" in [options]"},
        Refusal{"options as an array of tables", "[[options]]\n", "in.toml:1: [options] must be a table"},
        Refusal{"a number instead of a text", "[address.1]\nPN = 2004000\n",
                "in.toml:2: address.1.PN = 2004000 is refused; allowed: 7 characters, each 0-9 (in double quotes)"},
        Refusal{"a PN of six digits", "[address.3]\n\nPN = \"200400\"\n",
                "in.toml:3: address.3.PN = \"200400\" is refused; allowed: 7 characters, each 0-9"},
        Refusal{"a letter in the PN", "[address.1]\nPN = \"2O04000\"\n", "in.toml:2: address.1.PN = \"2O04000\" is refused"},
        Refusal{"a title of ten characters", "[folder.3]\nTitle = \"Folder 003\"\n",
                "in.toml:2: folder.3.Title = \"Folder 003\" is refused; allowed: at most 9 characters (padded with "
                "spaces), each printable ASCII (space to ~)"},
        Refusal{"a title beyond ASCII", "[folder.3]\nTitle = \"Caf\u00e9 0003\"\n", "in.toml:2: folder.3.Title = "},
        Refusal{"a tab in the hello message", "[options]\n\"Hello message\" = \"  - KAV ORBA40TX -\\t \"\n",
                "in.toml:2: options.\"Hello message\" = \"  - KAV ORBA40TX -\\x09 \" is refused"},
        Refusal{"a tone of three digits", "[options]\n\"Message tone B\" = \"cff\"\n",
                "in.toml:2: options.\"Message tone B\" = \"cff\" is refused; allowed: 4 characters, each 0-9, A-F"},
        Refusal{"a tone letter beyond F", "[options]\n\"Low cell tone\" = \"800G\"\n",
                "in.toml:2: options.\"Low cell tone\" = \"800G\" is refused"},
        Refusal{"hold time 256", "[options]\n\"LCD hold time\" = \"256\"\n",
                "in.toml:2: options.\"LCD hold time\" = \"256\" is refused; allowed: 000-255"},
        Refusal{"contrast 07", "[options]\n\"LCD contrast base\" = \"07\"\n",
                "in.toml:2: options.\"LCD contrast base\" = \"07\" is refused; allowed: 08-63"},
        Refusal{"contrast 64", "[options]\n\"LCD contrast base\" = \"64\"\n",
                "in.toml:2: options.\"LCD contrast base\" = \"64\" is refused; allowed: 08-63"},
        Refusal{"a letter in the channel frequency", "[options]\n\"Channel frequency\" = \"145.5MHz\"\n",
                "in.toml:2: options.\"Channel frequency\" = \"145.5MHz\" is refused; allowed: 8 characters, each "
                "space, ., 0-9"},
        Refusal{"a list text not in its table", "[address.1]\n\"Message type\" = \"PRIVAT\"\n",
                "in.toml:2: address.1.\"Message type\" = \"PRIVAT\" is refused; allowed: \"PRIVATE\", \"PUBLIC\""},
        Refusal{"a list text with its padding", "[address.1]\n\"Message type\" = \"PUBLIC \"\n",
                "in.toml:2: address.1.\"Message type\" = \"PUBLIC \" is refused"},
        Refusal{"a display type never offered", "[address.4]\n\"Disp. type C\" = \"CHINESE\"\n",
                "in.toml:2: address.4.\"Disp. type C\" = \"CHINESE\" is refused; allowed: \"NUM\", \"ALPHANUM\", \"TONE\""},
        Refusal{"a folder length of 00", "[folder.0]\nLength = \"00\"\n",
                "in.toml:2: folder.0.Length = \"00\" is refused; allowed: 01-99"},
        Refusal{"an active folder after an inactive one", "[folder.12]\nActive = \"INACTIVE\"\n[folder.13]\nActive = \"ACTIVE\"\n",
                "in.toml:4: folder.13.Active is refused: folder.12 is inactive, and the active folders come first"},
        Refusal{"folders of more than 100 slots", "[folder.0]\nLength = \"90\"\n",
                "in.toml:2: folder.0.Length = \"90\" is refused: the active folders up to folder.11 take 101 "
                "message slots, and the pager has 100"},
        Refusal{"a model number character the pager cannot show", "[pager]\n\"Model number\" = \"123ABF\"\n",
                "in.toml:2: pager.\"Model number\" = \"123ABF\" is refused; allowed: 6 characters, each space, 0-9, A-E"},
        Refusal{"an array entry of 2", "[pager]\n\"Decoder array 3 entry 30\" = \"2\"\n",
                "in.toml:2: pager.\"Decoder array 3 entry 30\" = \"2\" is refused; allowed: 0, 1"},
        Refusal{"a carried byte beyond hex", "[carried]\n0A = \"fg\"\n",
                "in.toml:2: carried.0A = \"fg\" is refused; allowed: two hex digits 00-FF"},
        Refusal{"a folder length of three digits", "[folder.0]\nLength = \"100\"\n",
                "in.toml:2: folder.0.Length = \"100\" is refused; allowed: 01-99, or :0 for all 100 slots"},
        Refusal{"a carried byte of one digit", "[carried]\n20 = \"F\"\n", "in.toml:2: carried.20 = \"F\" is refused"},
        Refusal{"carried bits that belong to a field", "[carried]\n27 = \"FC\"\n",
                "in.toml:2: carried.27 = \"FC\" is refused; allowed: two hex digits with no bit outside F8 set"},
        Refusal{"an address out of range", "[address.3]\nPN = \"2007664\"\n",
                "in.toml:2: address 3: \"Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)\""},
        Refusal{"an inactive address out of range", "[address.4]\nActive = \"INACTIVE\"\nPN = \"0000000\"\n",
                "in.toml:3: address 4: \"Adr. input err!"},
        Refusal{"two equal addresses", "[address.2]\nPN = \"2004000\"\n",
                "in.toml:2: address 1: \"Same address error!  Please re-enter the address.\""},
        Refusal{"frames of a pair that differ", "[address.4]\nPN = \"2004025\"\n",
                "in.toml:2: address 3: \"Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!\""}),
    [](const auto& param_info) { return case_name(param_info.param.name); });

// The values a key takes besides the exact text show prints, and what it keeps of them.
TEST(Taken, ShorterTextsAndAnyLetterCaseAsTheEditorTakesThem) {
  struct Case {
    // `assignment` is written as on the command line, where a key with spaces needs no quotes;
    // `key` is the quoted form that dotted() gives for the same key.
    std::string assignment, key, stored;
  };
  const Case cases[] = {
      {"folder.0.Title=Dispatch", "folder.0.Title", "Dispatch "},
      {"folder.0.Title=dispatch", "folder.0.Title", "dispatch "},
      {"folder.0.Title=", "folder.0.Title", "         "},
      {"options.Hello message=Hi there", "options.\"Hello message\"", "Hi there            "},
      {"options.Message tone A=fffc", "options.\"Message tone A\"", "FFFC"},
      {"options.Low cell tone=8a0B", "options.\"Low cell tone\"", "8A0B"},
      {"options.Character set=germany", "options.\"Character set\"", "GERMANY"},
      {"address.1.Message type=Public", "address.1.\"Message type\"", "PUBLIC"},
      {"options.Baud rate=512", "options.\"Baud rate\"", "512"},
      {"pager.Model number=e9 1d0", "pager.\"Model number\"", "E9 1D0"},
      {"carried.0A=fe", "carried.0A", "FE"},
  };
  const Bytes defaults = read_bytes(fixtures / "defaults.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    // Each row starts from the same unchanged defaults, so the order of the rows does not matter.
    const cfgtext::Built built = cfgtext::with_changes(defaults, "defaults.cfg", {c.assignment});
    ASSERT_TRUE(built.ok) << built.error;
    // Stays in place if no entry has the key, so a mistyped key in the table fails with a readable
    // text.
    std::string stored = "(no such key)";
    for (const cfgtext::Entry& e : cfgtext::entries(built.file))
      if (cfgtext::dotted(e) == c.key) stored = e.value;
    EXPECT_EQ(stored, c.stored);
  }
  // No list offers two values that differ only in letter case, so any case names one.
  program_startvalues();
  initram();
  for (std::uint8_t m = 0; m < field::count; ++m) {
    const Listfield f = listfield(m, 0);
    if (f.item == nullptr) continue;
    std::set<std::string> seen;
    for (int r = 0; r < f.rows; ++r) {
      // A table is one run of characters without separators, `width` to a row: with a width of 7,
      // row 2 starts at 14. Rows are compared with their padding.
      std::string row(f.table + r * f.width, static_cast<std::size_t>(f.width));
      for (char& ch : row) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // insert reports false when the upper-case form is already there, which means two rows could
      // not be told apart.
      EXPECT_TRUE(seen.insert(row).second) << label_of(m) << ": " << row;
    }
  }
  // Titles and the hello message are padded; no other field is.
  const cfgtext::Built short_pn = cfgtext::with_changes(defaults, "defaults.cfg", {"address.1.PN=200400"});
  EXPECT_FALSE(short_pn.ok);
}

TEST(Refused, ValuesTheFieldsCanHoldAreTaken) {
  // The edges of what field editing allows, the inactive address that needs no partner's frame,
  // and the one folder of all 100 slots that a file can hold.
  const char* text =
      "[address.2]\nActive = \"INACTIVE\"\nPN = \"2004005\"\n"
      "[address.3]\nPN = \"0000008\"\n[address.4]\nPN = \"2097144\"\nActive = \"INACTIVE\"\n";
  EXPECT_FALSE(cfgtext::from_toml(text, "in.toml").ok);  // 2097144 is out of range, active or not
  // Addresses 3 and 4 are both in frame 0, 8 being 1 * 8 and 2097136 being 262142 * 8, so both may
  // be active. In the length :0 the colon is the character after 9 and counts as ten tens, which
  // makes 100. That takes every slot, so folders 1-11, active by default, have to be switched off
  // in the same text.
  const char* taken =
      "[address.2]\nActive = \"INACTIVE\"\nPN = \"2004005\"\n"
      "[address.3]\nPN = \"0000008\"\n[address.4]\nPN = \"2097136\"\n"
      "[options]\n\"LCD hold time\" = \"000\"\n\"LCD contrast base\" = \"63\"\n"
      "\"Hello message\" = \" !\\\"#$%&'()*+,-./~}|{\"\n\"Channel frequency\" = \" . . . .\"\n"
      "[folder.0]\nLength = \":0\"\n[folder.1]\nActive = \"INACTIVE\"\n"
      "[folder.2]\nActive = \"INACTIVE\"\n[folder.3]\nActive = \"INACTIVE\"\n[folder.4]\nActive = \"INACTIVE\"\n"
      "[folder.5]\nActive = \"INACTIVE\"\n[folder.6]\nActive = \"INACTIVE\"\n[folder.7]\nActive = \"INACTIVE\"\n"
      "[folder.8]\nActive = \"INACTIVE\"\n[folder.9]\nActive = \"INACTIVE\"\n[folder.10]\nActive = \"INACTIVE\"\n"
      "[folder.11]\nActive = \"INACTIVE\"\n";
  const cfgtext::Built built = cfgtext::from_toml(taken, "in.toml");
  ASSERT_TRUE(built.ok) << built.error;
  // First slot 0 and last slot 99, both included, are the 100 slots of folder 0.
  EXPECT_EQ(built.file[layout::slots], 0);
  EXPECT_EQ(built.file[layout::slots + 1], 99);
  EXPECT_EQ(built.file[layout::hold_time], 0);
  EXPECT_EQ(built.file[layout::contrast], 63);
}

// ---- import and set through the program ----

class InPlace : public ::testing::Test {
 protected:
  // The tests write to copies, so the fixtures in the source tree stay as they are. The names must
  // agree with `start` below, which directory() is compared with.
  InPlace() {
    for (const char* f : {"defaults.cfg", "every-field.cfg", "checksum-error.cfg"})
      fs::copy_file(fixtures / f, tmp.path() / f);
  }
  // Comparing all names, and not just the expected ones, also finds a temporary file that a run
  // left behind.
  std::set<std::string> directory() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path())) names.insert(e.path().filename().string());
    return names;
  }
  cfg_test::InTempDir tmp;
  const std::set<std::string> start = {"defaults.cfg", "every-field.cfg", "checksum-error.cfg"};
};

TEST_F(InPlace, ImportOfTheShownTextGivesTheFileBack) {
  for (const char* f : {"defaults", "every-field"}) {
    SCOPED_TRACE(f);
    // This is the same text that the show rows above expect, so the two tests together say that
    // show followed by import gives the file back byte for byte.
    const std::string text = read_text(fixtures / "expected" / (std::string(f) + ".toml"));
    const Outcome r = run({"import", "-", std::string(f) + ".new"}, tmp.path(), text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_bytes(tmp.path() / (std::string(f) + ".new")), read_bytes(fixtures / (std::string(f) + ".cfg")));
  }
}

TEST_F(InPlace, ImportReplacesAFileOnlyWithForce) {
  // The hold time in every-field.cfg is 255, so a 10 found there later can only have come from
  // this text.
  write_text(tmp.path() / "in.toml", "[options]\n\"LCD hold time\" = \"010\"\n");
  const Bytes before = read_bytes(tmp.path() / "every-field.cfg");
  const Outcome refused = run({"import", "in.toml", "every-field.cfg"}, tmp.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "k40eedi-cfg: every-field.cfg exists; --force replaces it\n");
  EXPECT_EQ(read_bytes(tmp.path() / "every-field.cfg"), before);
  const Outcome forced = run({"import", "--force", "in.toml", "every-field.cfg"}, tmp.path());
  EXPECT_EQ(forced.status, 0) << forced.err;
  const cfgtext::Bytes now = read_bytes(tmp.path() / "every-field.cfg");
  EXPECT_EQ(now[layout::hold_time], 10);
  // The test's own input goes first, so that what remains is only what the program left in the
  // folder.
  fs::remove(tmp.path() / "in.toml");
  EXPECT_EQ(directory(), start);
}

TEST_F(InPlace, ARefusedImportWritesNothing) {
  write_text(tmp.path() / "in.toml", "[options]\n\"LCD hold time\" = \"256\"\n");
  // One target is missing and one exists with --force given. Both must end the same way, since the
  // text is refused before any target is touched.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"import", "in.toml", "new.cfg"},
                                              std::vector<std::string>{"import", "--force", "in.toml", "defaults.cfg"}}) {
    const Outcome r = run(args, tmp.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "k40eedi-cfg: in.toml:2: options.\"LCD hold time\" = \"256\" is refused; allowed: 000-255; "
              "nothing written\n");
  }
  fs::remove(tmp.path() / "in.toml");
  EXPECT_EQ(directory(), start);
  EXPECT_EQ(read_bytes(tmp.path() / "defaults.cfg"), read_bytes(fixtures / "defaults.cfg"));
}

TEST_F(InPlace, SetChangesTheKeysGivenAndNothingElse) {
  // The four arguments use different ways of writing: a key with spaces and no quotes, a key in
  // quotes, a value in quotes with escapes, and a plain carried byte. The title say "hi"! has
  // exactly nine characters, so nothing is padded.
  const Outcome r = run({"set", "every-field.cfg", "options.LCD hold time=010", "address.2.\"Message type\"=PUBLIC",
                     "folder.15.Title=\"say \\\"hi\\\"!\"", "carried.20=7E"},
                    tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The untouched fixture is given by its full path because the program runs in the temporary
  // folder, where the same name is the changed copy.
  const Outcome d = run({"diff", (fixtures / "every-field.cfg").string(), "every-field.cfg"}, tmp.path());
  EXPECT_EQ(d.out,
            "address.2.\"Message type\": \"PRIVATE\" -> \"PUBLIC\"\n"
            "folder.15.Title: \"Box p~01!\" -> \"say \\\"hi\\\"!\"\n"
            "options.\"LCD hold time\": \"255\" -> \"010\"\n"
            "carried.20: \"00\" -> \"7E\"\n");
  // Passes only if set also brought the checksum up to date with the new values.
  EXPECT_EQ(run({"check", "every-field.cfg"}, tmp.path()).status, 0);
  EXPECT_EQ(directory(), start);
}

TEST_F(InPlace, AValueStoredOtherwiseThanGivenIsNamedWithItsRule) {
  // 2004009 has frame 1 (250501 * 8 + 1), while address 1, active with 2004000, has frame 0; the
  // pair takes the latter and 2004008 is stored. Arguments are counted from the first assignment,
  // after the file name. The first and the last are stored as given and so have no note.
  const Outcome r = run({"set", "defaults.cfg", "address.2.Active=INACTIVE", "address.2.PN=2004009",
                         "folder.0.Title=Dispatch", "options.Message tone A=fffc", "options.Character set=germany",
                         "options.LCD hold time=010"},
                        tmp.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "k40eedi-cfg: note: argument 2: address.2.PN = \"2004009\" is stored as \"2004008\": a pair of "
            "addresses has one frame (the low three bits of the number), that of its first address while that "
            "is active, else that of the second\n"
            "k40eedi-cfg: note: argument 3: folder.0.Title = \"Dispatch\" is stored as \"Dispatch \": padded "
            "with spaces to the field's characters, as the screen shows it\n"
            "k40eedi-cfg: note: argument 4: options.\"Message tone A\" = \"fffc\" is stored as \"FFFC\": "
            "letters in upper case, as the editor types them\n"
            "k40eedi-cfg: note: argument 5: options.\"Character set\" = \"germany\" is stored as \"GERMANY\": "
            "in the letter case of the list\n");
  // A text likewise, by its line; a value stored as given has no note.
  write_text(tmp.path() / "in.toml", "[folder.1]\nTitle = \"Ops\"\n[options]\n\"Baud rate\" = \"512\"\n");
  const Outcome i = run({"import", "in.toml", "new.cfg"}, tmp.path());
  EXPECT_EQ(i.status, 0);
  EXPECT_EQ(i.err, "k40eedi-cfg: note: in.toml:2: folder.1.Title = \"Ops\" is stored as \"Ops      \": padded "
                   "with spaces to the field's characters, as the screen shows it\n");
}

// A folder's Active in set follows the editor: off switches the later folders off, and only the
// first inactive folder can be switched on, within the slots left.
TEST_F(InPlace, SetSwitchesFoldersAsTheEditorDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> assignments;
    int status;
    std::string err;
    std::string active;  // after it, A or - for each folder
  };
  const std::string note = "k40eedi-cfg: note: ";
  // The defaults have folders 0-11 active with one slot each, and the assignments take effect from
  // left to right. In the row with the cut length, folder 0 takes 80 and folders 1-10 take 10, so
  // 10 of the 20 slots asked for are left. With 90 for folder 0 the sum is already 100 and folder
  // 11 cannot be switched on. A refused row must show the pattern of the untouched file, whatever
  // its earlier assignments did.
  const Case cases[] = {
      {"off switches the later ones off", {"folder.9.Active=INACTIVE"}, 0,
       note + "argument 1: folder.9.Active = \"INACTIVE\" switches off folder.10, folder.11 too, as the editor "
              "does: the active folders come first\n",
       "AAAAAAAAA-------"},
      {"the last active one off", {"folder.11.Active=INACTIVE"}, 0, "", "AAAAAAAAAAA-----"},
      {"the first inactive one on", {"folder.12.Active=ACTIVE"}, 0, "", "AAAAAAAAAAAAA---"},
      {"a later one on is refused", {"options.Baud rate=512", "folder.14.Active=ACTIVE"}, 2,
       "k40eedi-cfg: argument 2: folder.14.Active = \"ACTIVE\" is refused: folder.12 is the first inactive "
       "folder, and only it can be switched on; nothing written\n",
       "AAAAAAAAAAAA----"},
      {"on with its length cut to the slots left",
       {"folder.11.Active=INACTIVE", "folder.0.Length=80", "folder.11.Length=20", "folder.11.Active=ACTIVE"}, 0,
       note + "argument 4: folder.11.Active = \"ACTIVE\": folder.11.Length is cut to \"10\", the slots the "
              "folders before it leave, as the editor does\n",
       "AAAAAAAAAAAA----"},
      {"on with no slot left is refused", {"folder.11.Active=INACTIVE", "folder.0.Length=90", "folder.11.Active=ACTIVE"}, 2,
       "k40eedi-cfg: argument 3: folder.11.Active = \"ACTIVE\" is refused: the folders before it take all 100 "
       "message slots; nothing written\n",
       "AAAAAAAAAAAA----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful row changes the file, so each one begins with a fresh copy; without
    // overwrite_existing the second copy would throw.
    fs::copy_file(fixtures / "defaults.cfg", tmp.path() / "defaults.cfg", fs::copy_options::overwrite_existing);
    std::vector<std::string> args = {"set", "defaults.cfg"};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const Outcome r = run(args, tmp.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    std::string active;
    // The letters are joined in the order entries() gives, so the comparison also depends on the
    // folders coming out as 0 to 15.
    for (const cfgtext::Entry& e : cfgtext::entries(read_bytes(tmp.path() / "defaults.cfg")))
      if (e.table.rfind("folder.", 0) == 0 && e.key == "Active") active += e.value == "ACTIVE" ? 'A' : '-';
    EXPECT_EQ(active, c.active);
  }
}

TEST_F(InPlace, SetWritesANewFileAndRenamesIt) {
  // A second name for the old file keeps the old bytes: the file is replaced, not rewritten.
  fs::create_hard_link(tmp.path() / "defaults.cfg", tmp.path() / "old-link");
  EXPECT_EQ(run({"set", "defaults.cfg", "options.\"Baud rate\"=512"}, tmp.path()).status, 0);
  EXPECT_EQ(read_bytes(tmp.path() / "old-link"), read_bytes(fixtures / "defaults.cfg"));
  // Without this the link's check would also pass for a run that changed nothing.
  EXPECT_NE(read_bytes(tmp.path() / "defaults.cfg"), read_bytes(fixtures / "defaults.cfg"));
}

TEST_F(InPlace, ARefusedSetLeavesTheFileAsItWas) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // In the first row the first assignment is valid and the second is not, so the first must be
  // dropped as well. In the last one, twelve folders of one slot and one of 89 make 101, one more
  // than the pager has.
  const Case cases[] = {
      {{"set", "defaults.cfg", "options.\"Baud rate\"=512", "options.\"Baud rate\"=2400"},
       "k40eedi-cfg: argument 2: options.\"Baud rate\" = \"2400\" is refused; allowed: \"512\", \"1200\"; nothing written\n"},
      {{"set", "defaults.cfg", "address.5.PN=2004000"},
       "k40eedi-cfg: argument 1: no key \"address.5.PN\"; keys are written as address.1.PN, folder.0.Title or "
       "options.\"LCD hold time\" (k40eedi-cfg show lists them); nothing written\n"},
      {{"set", "defaults.cfg", "address.1.PN"}, "k40eedi-cfg: argument 1: \"address.1.PN\" is no KEY=VALUE; nothing written\n"},
      {{"set", "defaults.cfg", "address.3.PN=2004000"},
       "k40eedi-cfg: argument 1: address 1: \"Same address error!  Please re-enter the address.\"; nothing written\n"},
      {{"set", "defaults.cfg", "folder.12.Active=ACTIVE", "folder.12.Length=89"},
       "k40eedi-cfg: argument 2: folder.12.Length = \"89\" is refused: the active folders up to folder.12 take 101 "
       "message slots, and the pager has 100; nothing written\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args, tmp.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
  // One comparison after the loop is enough: nothing restores the file between the rows, so a
  // write by any of them would still show.
  EXPECT_EQ(read_bytes(tmp.path() / "defaults.cfg"), read_bytes(fixtures / "defaults.cfg"));
  EXPECT_EQ(directory(), start);
}

TEST_F(InPlace, SetOnDataThatFailTheChecksNeedsAccept) {
  const Outcome refused = run({"set", "checksum-error.cfg", "options.\"Auto spacing\"=ENABLE"}, tmp.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(read_bytes(tmp.path() / "checksum-error.cfg"), read_bytes(fixtures / "checksum-error.cfg"));
  // The accepted data are saved with a checksum that matches, so the check that follows passes
  // without --accept.
  const Outcome taken = run({"set", "--accept", "checksum-error.cfg", "options.\"Auto spacing\"=ENABLE"}, tmp.path());
  EXPECT_EQ(taken.status, 0);
  EXPECT_TRUE(starts_with(taken.err, "k40eedi-cfg: warning: checksum-error.cfg: checksum: "));
  EXPECT_EQ(run({"check", "checksum-error.cfg"}, tmp.path()).status, 0);
  // The second line of the difference shows that the odd byte of the damaged file was kept as a
  // carried byte, and not quietly set back to the default.
  EXPECT_EQ(run({"diff", "defaults.cfg", "checksum-error.cfg"}, tmp.path()).out,
            "options.\"Auto spacing\": \"DISABLE\" -> \"ENABLE\"\ncarried.05: \"00\" -> \"11\"\n");
}

// The text of import: a regular file or the standard input, of at most 1 MiB.
TEST_F(InPlace, ImportTakesTextOnlyFromAFileOrTheStandardInputAndAtMost1MiB) {
  const std::string text = "[options]\n\"LCD hold time\" = \"010\"\n";
  const std::size_t limit = 1024 * 1024;
  // Comments that bring a sound text to `size` bytes.
  auto padded = [&text](std::size_t size) {
    // Each filler line is 64 bytes: the #, 62 dashes and the newline. The loop stops with at most
    // 64 bytes to go.
    std::string s = text;
    while (s.size() + 64 < size) s += "#" + std::string(62, '-') + "\n";
    // The last line takes exactly what is missing, its # and newline being the 2 that are
    // subtracted. At least 2 bytes must be missing, or the unsigned subtraction wraps round. The
    // text has 34 bytes, so 30 are missing for 1 MiB and 31 for one byte more.
    return s + "#" + std::string(size - s.size() - 2, '-') + "\n";
  };
  write_text(tmp.path() / "in.toml", text);
  write_text(tmp.path() / "full.toml", padded(limit));
  write_text(tmp.path() / "over.toml", padded(limit + 1));
  fs::create_directory(tmp.path() / "folder");
  // Nobody writes to this FIFO, so a program that opened it for reading in the usual way would
  // wait for ever; it has to look at the kind of file first.
  ASSERT_EQ(mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string feed;  // a shell command piped into the standard input, or none
    int status;
    std::string err;  // the start of the message, or "" for none
  };
  // /dev/zero appears twice on purpose. Named as a file it is refused for its kind, before any
  // reading; through a pipe the kind says nothing, and only the size limit ends the reading.
  const Case cases[] = {
      {"a file of 1 MiB", {"import", "full.toml", "new.cfg"}, "", 0, ""},
      {"a pipe as the standard input", {"import", "-", "new.cfg"}, "cat in.toml", 0, ""},
      {"a file of one byte more", {"import", "over.toml", "new.cfg"}, "", 2,
       "k40eedi-cfg: over.toml holds more than 1 MiB, more than any text form; nothing written\n"},
      {"an endless standard input", {"import", "-", "new.cfg"}, "cat /dev/zero", 2,
       "k40eedi-cfg: the standard input holds more than 1 MiB, more than any text form; nothing written\n"},
      {"a device", {"import", "/dev/zero", "new.cfg"}, "", 2,
       "k40eedi-cfg: /dev/zero is a device, not a regular file; give a text file, or - for the standard input\n"},
      {"a FIFO", {"import", "fifo", "new.cfg"}, "", 2, "k40eedi-cfg: fifo is a FIFO, not a regular file"},
      {"a folder", {"import", "folder", "new.cfg"}, "", 2, "k40eedi-cfg: folder is a folder, not a regular file"},
      {"a missing file", {"import", "missing.toml", "new.cfg"}, "", 2,
       "k40eedi-cfg: cannot read missing.toml: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = c.feed.empty() ? run(c.args, tmp.path()) : run_fed(c.args, tmp.path(), c.feed);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(starts_with(r.err, c.err)) << r.err;
    // An empty prefix matches any message, so silence has to be checked separately.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(fs::exists(tmp.path() / "new.cfg"), c.status == 0);
    if (c.status == 0) {
      // The hold time stands at the top of the text, before the padding, so a 10 shows that the
      // real content was used and not just the size accepted.
      EXPECT_EQ(read_bytes(tmp.path() / "new.cfg")[layout::hold_time], 10);
    }
    // The next row must not find this file, or import would ask for --force. Removing a file that
    // was never made does nothing.
    fs::remove(tmp.path() / "new.cfg");
  }
}

// A value that a message quotes is cut to 60 characters, and shows its control characters and
// the bytes that are no UTF-8 as \xNN.
TEST(Messages, QuoteAGivenValueOnOneShortReadableLine) {
  const std::string sixty_a(60, 'A');
  struct Case {
    const char* name;
    std::string assignment;
    std::string error;
  };
  // The cut is marked with an ellipsis, which is absent at exactly 60 characters. A lone FF, a C3
  // with nothing after it and the overlong forms are not valid UTF-8 and are shown byte by byte;
  // C2 85 is valid but encodes a control character, so it is shown the same way, while the
  // accented letter and the euro sign stay. For too few digits the full form is offered only if it
  // would be accepted: 010 for 10, but nothing for 7, since 07 lies below 08.
  const Case cases[] = {
      {"a long value is cut", "folder.3.Title=" + std::string(100000, 'A'),
       "argument 1: folder.3.Title = \"" + sixty_a + "\u2026\" is refused; allowed: at most 9 characters"},
      {"sixty characters are not cut", "folder.3.Title=" + sixty_a,
       "argument 1: folder.3.Title = \"" + sixty_a + "\" is refused"},
      {"control characters and bytes that are no UTF-8", "folder.3.Title=a\tb\x01\x7F\xFF\xC3",
       "argument 1: folder.3.Title = \"a\\x09b\\x01\\x7F\\xFF\\xC3\" is refused"},
      {"UTF-8 as it is, but its control characters", "folder.3.Title=Caf\xC3\xA9 \xC2\x85 \xE2\x82\xAC",
       "argument 1: folder.3.Title = \"Caf\xC3\xA9 \\xC2\\x85 \xE2\x82\xAC\" is refused"},
      {"an overlong form is no UTF-8", "folder.3.Title=\xC0\xAF\xE0\x80\xAF",
       "argument 1: folder.3.Title = \"\\xC0\\xAF\\xE0\\x80\\xAF\" is refused"},
      {"a long key", std::string(200, 'k') + "=1", "argument 1: no key \"" + std::string(60, 'k') + "\u2026\";"},
      {"a long argument without =", std::string(200, 'k'), "argument 1: \"" + std::string(60, 'k') + "\u2026\" is no KEY=VALUE"},
      // A number short of its field's digits is told so, with the full form where that fits.
      {"too few digits", "options.LCD hold time=10",
       "argument 1: options.\"LCD hold time\" = \"10\" is refused: it takes exactly 3 digits (010 "
       "for 10); allowed: 000-255"},
      {"too few digits, and out of range", "options.LCD contrast base=7",
       "argument 1: options.\"LCD contrast base\" = \"7\" is refused: it takes exactly 2 digits; "
       "allowed: 08-63"},
      {"all digits, out of range", "options.LCD hold time=256",
       "argument 1: options.\"LCD hold time\" = \"256\" is refused; allowed: 000-255"},
  };
  const Bytes defaults = read_bytes(fixtures / "defaults.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cfgtext::Built built = cfgtext::with_changes(defaults, "defaults.cfg", {c.assignment});
    EXPECT_FALSE(built.ok);
    EXPECT_TRUE(starts_with(built.error, c.error)) << built.error;
  }
  // A text's value likewise.
  const cfgtext::Built built = cfgtext::from_toml("[folder.3]\nTitle = \"" + std::string(5000, 'x') + "\"\n", "in.toml");
  // The value comes from a text here, so the message starts with file and line, but the cut after
  // 60 characters is the same.
  EXPECT_TRUE(starts_with(built.error, "in.toml:2: folder.3.Title = \"" + std::string(60, 'x') + "\u2026\" is refused"))
      << built.error;
}

// ---- The editing rules the text form shares with the editor ----

class EditingRules : public edit_test::EditorTest {};

// The key that types `c` reaches a field as the main loop hands it on: lower-case letters in upper
// case, except in the title and the hello message.
char arriving(std::uint8_t m, char c) {
  // Digits, signs and upper-case letters pass unchanged in every field; only a to z are shifted.
  // The test below asks acceptschar about the character that arrives, not the one typed, or a
  // lower-case tone digit would look refused.
  if (m == field::folder_title || m == field::hello_message || c < 'a' || c > 'z') return c;
  return static_cast<char>(c - 'a' + 'A');
}

TEST_F(EditingRules, ATypedFieldTakesExactlyTheCharactersAcceptscharNames) {
  std::vector<std::uint8_t> typed;
  for (std::uint8_t m = 0; m < field::count; ++m)
    if (typedfield(m, 0) != nullptr) typed.push_back(m);
  // Guards against a loop that tests nothing. A typed field added or removed has to be counted
  // here too.
  ASSERT_EQ(typed.size(), 13u);
  for (std::uint8_t m : typed)
    for (int code = 0x20; code <= 0x7E; ++code) {
      const char c = static_cast<char>(code);
      // The field is filled with a character other than the one about to arrive. Typing 1 over a 1
      // would leave the text the same and look like a refusal, so 2 is used there.
      const char start = arriving(m, c) == '1' ? '2' : '1';
      // The steps are only queued here and run later, when this loop's variables are gone. The two
      // lambdas therefore share the string through a pointer that each holds by value.
      auto before = std::make_shared<std::string>();
      script.then([m, start, before] {
        char* item = typedfield(m, 0);
        // The length comes from the item itself, so its NUL stays and the field keeps its width.
        std::memset(item, start, std::strlen(item));
        *before = item;
        edit_test::go_to(m);
      });
      script.keys({edit_test::ch(c)}).then([m, c, before] {
        const std::string after = typedfield(m, 0);
        // Both directions count: an accepted character must change the field, and a refused one
        // must leave it alone.
        EXPECT_EQ(after != *before, acceptschar(m, arriving(m, c)))
            << label_of(m) << " with '" << c << "': " << *before << " -> " << after;
      });
    }
  // The queued steps, 95 characters for each of the 13 fields, are carried out here, so their
  // failures appear from this call.
  run();
}

TEST_F(EditingRules, CyclingAListFieldOffersExactlyTheRowsListoffersNames) {
  for (std::uint8_t m = 0; m < field::count; ++m) {
    const Listfield f = listfield(m, 0);
    if (f.item == nullptr || m == field::folder_active) continue;  // the folder's own activation rule
    auto seen = std::make_shared<std::set<int>>();
    script.then([m] {
      // The cursor has to be on the field before the space key can cycle it. Row 0 is a known
      // start even if the list does not offer it, as a row is noted only after a key press.
      edit_test::go_to(m);
      *listfield(m, 0).item = 0;
    });
    // As many presses as there are rows are enough to go round once, since a list cannot offer
    // more rows than it has. If it offers fewer, some are seen again, which the set ignores.
    for (int i = 0; i < f.rows; ++i)
      script.keys({key::space}).then([m, seen] { seen->insert(*listfield(m, 0).item); });
    script.then([m, f, seen] {
      std::set<int> offered;
      for (int r = 0; r < f.rows; ++r)
        if (listoffers(m, static_cast<std::uint8_t>(r))) offered.insert(r);
      // Equal sets mean that cycling neither skips an offered row nor stops on one that listoffers
      // excludes.
      EXPECT_EQ(*seen, offered) << label_of(m);
    });
  }
  run();
}

}  // namespace
