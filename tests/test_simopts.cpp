// k40eedi-sim's options: the parser on its own, and the real binary for the cases that must end
// before the terminal opens (usage, option errors, a pager file of the wrong size).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "AT24C02/at24c02.h"
#include "app/batch.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "sim/factory.h"
#include "sim/options.h"
#include "sim/pager.h"
#include "tests/support/argv.h"
#include "tests/support/program.h"
#include "tests/support/rig.h"
#include "tests/support/state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Starts at 1 to leave out the program name and stops at program_argc(), before the null pointer
// that closes the list: a std::string must not be built from a null pointer.
std::vector<std::string> program_args(const sim::Options& o) {
  std::vector<std::string> v;
  for (int i = 1; i < o.program_argc(); ++i) v.emplace_back(o.program_args[static_cast<std::size_t>(i)]);
  return v;
}

TEST(SimOptions, ProgramArgumentsAreHandedOnUnchanged) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> program;
  };
  const Case cases[] = {
      {{}, {}},
      {{"5001"}, {"5001"}},
      {{"--fast", "5001"}, {"5001"}},
      {{"--fast", "--", "5001"}, {"5001"}},
      {{"500"}, {"500"}},  // the editor: only 5001 is the array programmer
      {{"--", "--fast"}, {"--fast"}},       // after "--" nothing is an option
      {{"5001", "--fast", "x"}, {"5001", "--fast", "x"}},  // nor after the first argument
      {{"-"}, {"-"}},
      {{"--pager", "p.bin", "abc", "def"}, {"abc", "def"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{"k40eedi-sim"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    Argv a(words);
    sim::Options o;
    // An empty string from parse_options means success. The check is fatal because the arguments
    // compared below mean nothing after a failed parse. The number shown on failure counts the
    // words including the program name.
    ASSERT_EQ(sim::parse_options(a.argc(), a.argv(), o), "") << words.size();
    EXPECT_EQ(program_args(o), c.program);
    // Guards the access to element 0 on the next line.
    ASSERT_GE(o.program_argc(), 1);
    EXPECT_STREQ(o.program_args[0], "k40eedi-sim");
    EXPECT_EQ(o.program_args.back(), nullptr);
  }
}

TEST(SimOptions, EachOptionSetsItsSetting) {
  // Mixes both spellings, "--pager p.bin" as two words and "--trace=t.vcd" as one, and gives
  // --fault twice, so the second fault must add to the first and not replace it.
  Argv a({"sim", "--fast", "--pager", "p.bin", "--trace=t.vcd", "--fault", "stuck-bits",
          "--fault=no-decoder", "5001"});
  sim::Options o;
  ASSERT_EQ(sim::parse_options(a.argc(), a.argv(), o), "");
  EXPECT_TRUE(o.fast);
  EXPECT_EQ(o.pager_file, "p.bin");
  EXPECT_EQ(o.trace_file, "t.vcd");
  EXPECT_TRUE(o.faults.stuck_bits);
  EXPECT_TRUE(o.faults.no_decoder);
  EXPECT_FALSE(o.faults.no_power);
  EXPECT_FALSE(o.faults.no_eeprom);
  EXPECT_FALSE(o.faults.slow_write);
  EXPECT_FALSE(o.help);
  EXPECT_EQ(program_args(o), std::vector<std::string>{"5001"});

  Argv none({"sim"});
  // Parses into the same object on purpose: a second parse must put the settings of the first back
  // to their defaults, here fast and the two file names.
  ASSERT_EQ(sim::parse_options(none.argc(), none.argv(), o), "");
  EXPECT_FALSE(o.fast);
  EXPECT_TRUE(o.pager_file.empty());
  EXPECT_TRUE(o.trace_file.empty());
}

TEST(SimOptions, FaultNames) {
  struct Case {
    std::vector<std::string> args;
    // A pointer to member lets one loop check every row: it names the flag to look at without a
    // Faults object at hand.
    bool sim::Faults::*flag;
  };
  const Case cases[] = {
      {{"--fault", "no-power"}, &sim::Faults::no_power},
      {{"--no-power"}, &sim::Faults::no_power},
      {{"--fault", "no-eeprom"}, &sim::Faults::no_eeprom},
      {{"--fault", "no-decoder"}, &sim::Faults::no_decoder},
      {{"--fault", "stuck-bits"}, &sim::Faults::stuck_bits},
      {{"--fault", "slow-write"}, &sim::Faults::slow_write},
      {{"--fault", "drop-out"}, &sim::Faults::drop_out},
      {{"--fault", "sda-open"}, &sim::Faults::sda_open},
  };
  // The full set that each row is checked against. A fault added to sim::Faults needs a line here
  // too, or a row that sets it by mistake goes unnoticed.
  const bool sim::Faults::*all[] = {&sim::Faults::no_power,   &sim::Faults::no_eeprom,
                                    &sim::Faults::no_decoder, &sim::Faults::stuck_bits,
                                    &sim::Faults::slow_write, &sim::Faults::drop_out,
                                    &sim::Faults::sda_open};
  for (const auto& c : cases) {
    std::vector<std::string> words{"sim"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    Argv a(words);
    sim::Options o;
    ASSERT_EQ(sim::parse_options(a.argc(), a.argv(), o), "") << c.args.back();
    // Checks that the named flag is set and that the other six are clear. For "--no-power" the
    // expected value is true at no_power and false at the rest.
    for (auto f : all) EXPECT_EQ(o.faults.*f, f == c.flag) << c.args.back();
  }
}

TEST(SimOptions, ErrorsNameTheirCause) {
  struct Case {
    std::vector<std::string> args;
    std::string message_part;
  };
  // The rows with "@" cover three different refusals: an unknown name is reported without its
  // "@2", a known fault that may not take a pager number is refused as a whole, and a number that
  // is 0 or not a number gets the hint to count from 1.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x", "5001"}, "unknown option '-x'"},
      {{"--pager"}, "--pager needs an argument"},
      {{"--trace"}, "--trace needs an argument"},
      {{"--fault"}, "--fault needs an argument"},
      {{"--pager="}, "--pager needs a non-empty argument"},
      {{"--fault", "melted"}, "unknown fault 'melted'"},
      {{"--fault", "melted@2"}, "unknown fault 'melted'"},
      {{"--fault", "no-power@2"}, "'no-power@2' is refused: a pager without power would never be seen"},
      {{"--fault", "stuck-bits@0"}, "give the pager's number from 1 after the @"},
      {{"--fault", "stuck-bits@x"}, "give the pager's number from 1 after the @"},
      {{"--fast=yes"}, "--fast takes no value"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{"sim"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    Argv a(words);
    sim::Options o;
    const std::string e = sim::parse_options(a.argc(), a.argv(), o);
    // Looks for a part of the message only, so the text around it may change without touching this
    // table. A parse that wrongly succeeds returns "" and fails here as well.
    EXPECT_NE(e.find(c.message_part), std::string::npos) << "got: " << e;
  }
  // An unknown fault lists the known ones.
  Argv a({"sim", "--fault", "melted"});
  sim::Options o;
  const std::string e = sim::parse_options(a.argc(), a.argv(), o);
  for (const char* name : {"no-power", "no-eeprom", "no-decoder", "stuck-bits", "slow-write"})
    EXPECT_NE(e.find(name), std::string::npos) << name;
}

TEST(SimOptions, UsageNamesEveryOptionAndFault) {
  const std::string u = sim::help_text();
  // rfind with position 0 can match only at the very start, so this is a "starts with" test: it
  // gives 0 on a match and npos otherwise.
  EXPECT_EQ(u.rfind("Usage: k40eedi-sim [--pager FILE] [--fault NAME]... [--no-power]\n"
                    "                   [--trace FILE.vcd] [--fast] [--pagers FOLDER] [--help]\n"
                    "                   [--version] [--] [5001]\n",
                    0),
            0u);
  for (const char* word : {"--pager FILE", "--fault NAME", "--no-power", "--trace FILE", "--fast",
                           "--help", "no-power", "no-eeprom", "no-decoder", "stuck-bits",
                           "slow-write", "drop-out", "sda-open", "370"})
    EXPECT_NE(u.find(word), std::string::npos) << word;
}

// A scratch directory of its own for each test.
class TempDir : public ::testing::Test {
 protected:
  // Must stay declared before dir: members are initialised in the order of their declaration, and
  // dir takes its path from this one. GoogleTest builds a new fixture object for each test, so no
  // test sees the files of another.
  rig::TempFolder scratch{"k40simopts"};
  const fs::path dir = scratch.path();
  // Gives bare names in the order of the directory iterator, which is unspecified. The callers
  // expect a single entry, so they need no sorting; a test with several files would.
  std::vector<std::string> entries() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    return v;
  }
  // The stream closes when the function returns, so the content is in the file before the code
  // under test opens it.
  void write(const fs::path& p, const std::string& content) const {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << content;
  }
};

std::string as_string(const sim::PagerMemory& m) { return {m.begin(), m.end()}; }

TEST(FactoryContent, IsExactlyWhatTheEditorsDefaultsEncodeTo) {
  rig::Rig r;
  const sim::PagerMemory& m = sim::factory_content();
  initram();
  deflt5001warray3();
  // The expected bytes are rebuilt here with the editor's own steps, defaults first and then the
  // encoding. The check is fatal because databufout is compared next and must hold a complete
  // image.
  ASSERT_EQ(conv_databufout(), encode::ok);
  // This and the next three checks fix the layout of a pager's 370 bytes: the image in 0-255, then
  // three arrays of 38 entries with one byte per bit, starting at 256, 294 (256 + 38) and 332 (294
  // + 38).
  EXPECT_EQ(rig::Bytes(m.begin(), m.begin() + 256), rig::Bytes(databufout, databufout + 256));
  EXPECT_EQ(rig::Bytes(m.begin() + 256, m.begin() + 294), rig::Bytes(warray1, warray1 + 38));
  EXPECT_EQ(rig::Bytes(m.begin() + 294, m.begin() + 332), rig::Bytes(warray2, warray2 + 38));
  EXPECT_EQ(rig::Bytes(m.begin() + 332, m.end()), rig::Bytes(warray3, warray3 + 38));
}

TEST(FactoryContent, IsAPagerThatTheEditorAcceptsAsItIs) {
  rig::Rig r;
  const sim::PagerMemory& m = sim::factory_content();
  // The image carries its checksum: the complement of the sum of bytes 0-254.
  unsigned sum = 0;
  for (int i = 0; i < 255; ++i) sum += m[static_cast<std::size_t>(i)];
  // Only the low byte of the sum counts. With a sum of 0x1234 the low byte is 0x34 and the
  // checksum would be 0xCB.
  EXPECT_EQ(m[255], static_cast<std::uint8_t>(~sum & 0xFF));
  // An array entry is one bit kept in a whole byte, so any value above 1 is invalid.
  for (std::size_t i = 256; i < 370; ++i) EXPECT_LE(m[i], 1) << i;
  // Array 3's fixed entries hold their values, as the editor's load check wants them.
  std::memcpy(rarray3, m.data() + 332, 38);
  EXPECT_EQ(chk5001rarray3(), 0);
  // The default addresses 2004000-2004024 are active: bits 0 and 19 of arrays 1 and 2 are 0.
  for (std::size_t i : {256u, 256u + 19u, 294u, 294u + 19u}) EXPECT_EQ(m[i], 0) << i;
  // Folders 0-11 are active with one slot each (slots k to k), folders 12-15 inactive.
  for (std::size_t k = 0; k < 12; ++k) {
    // Each folder has two bytes from 216 on, its first and its last slot. Folder 3 has bytes 222
    // and 223, and both hold 3.
    EXPECT_EQ(m[216 + 2 * k], k) << k;
    EXPECT_EQ(m[217 + 2 * k], k) << k;
  }
  for (std::size_t k = 12; k < 16; ++k) EXPECT_EQ(m[216 + 2 * k], 0xFF) << k;
}

using PagerFile = TempDir;

TEST_F(PagerFile, MissingFileIsCreatedWithTheFactoryContent) {
  sim::PagerMemory factory{};
  // 7 is odd, so i * 7 modulo 256 takes each byte value once and a shifted or cut image cannot
  // match. The array part below keeps to 0 and 1, the values a pager file may hold there.
  for (std::size_t i = 0; i < 256; ++i) factory[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 256; i < 370; ++i) factory[i] = static_cast<std::uint8_t>(i % 3 == 0);
  sim::PagerMemory m{};
  bool created = false;
  ASSERT_EQ(sim::read_pager_file((dir / "pager.bin").string(), factory, m, created), "");
  EXPECT_TRUE(created);
  EXPECT_EQ(m, factory);
  EXPECT_EQ(fs::file_size(dir / "pager.bin"), 370u);
  EXPECT_EQ(slurp(dir / "pager.bin"), as_string(factory));
  EXPECT_EQ(entries(), std::vector<std::string>{"pager.bin"});  // no temporary file left

  // Read again: the file's content, not created anew.
  sim::PagerMemory other{};
  // Gives other, all zeros, as the factory content this time, so falling back to it instead of
  // reading the file would show in m.
  ASSERT_EQ(sim::read_pager_file((dir / "pager.bin").string(), other, m, created), "");
  EXPECT_FALSE(created);
  EXPECT_EQ(m, factory);
}

TEST_F(PagerFile, RefusedFilesAreLeftAlone) {
  struct Case {
    std::string content;
    std::string message_part;
  };
  std::string bad_bit(370, '\0');
  // Array 2 starts at 294, so its bit 5 is byte 299, the number the message must give.
  bad_bit[294 + 5] = '\x02';
  // All other bytes are 1, a valid value in the arrays, so the very last byte, 332 + 37 = 369, is
  // the one to be reported.
  std::string bad_last(370, '\x01');
  bad_last[369] = '\xFF';
  const Case cases[] = {
      {"", "is 0 bytes; a pager file has 370 bytes"},
      {std::string(256, '\xFF'), "is 256 bytes; a pager file has 370 bytes"},
      {std::string(371, '\0'), "is 371 bytes"},
      {bad_bit, "byte 299 (bit 5 of decoder array 2) is 0x02"},
      {bad_last, "byte 369 (bit 37 of decoder array 3) is 0xFF"},
  };
  for (const Case& c : cases) {
    const fs::path p = dir / "pager.bin";
    write(p, c.content);
    sim::PagerMemory m{};
    // A marker, like created = true below: a refusal must leave the caller's memory untouched but
    // still set created to false.
    m[0] = 0x33;
    bool created = true;
    const std::string e = sim::read_pager_file(p.string(), sim::PagerMemory{}, m, created);
    const std::string quoted = '\'' + p.string() + '\'';
    EXPECT_NE(e.find(quoted), std::string::npos) << e;
    EXPECT_NE(e.find(c.message_part), std::string::npos) << e;
    EXPECT_FALSE(created);
    EXPECT_EQ(m[0], 0x33);  // nothing taken from it
    EXPECT_EQ(slurp(p), c.content);
  }
}

TEST_F(PagerFile, FilesThatCannotBeReadOrMade) {
  sim::PagerMemory m{};
  bool created = false;
  // The file is missing, so the function tries to create it, and that fails because the folder is
  // missing as well. This is why a read reports a write error.
  std::string e = sim::read_pager_file((dir / "no-such-dir" / "p.bin").string(), m, m, created);
  EXPECT_NE(e.find("cannot write the pager file"), std::string::npos) << e;
  EXPECT_NE(e.find("No such file or directory"), std::string::npos) << e;
  e = sim::read_pager_file(dir.string(), m, m, created);
  EXPECT_NE(e.find("not a regular file"), std::string::npos) << e;
}

TEST_F(PagerFile, WriteReplacesTheWholeFile) {
  const fs::path p = dir / "pager.bin";
  write(p, std::string(370, '\x01'));
  sim::PagerMemory m{};
  // The image counts down from 255 to 0 and the array entries alternate, 0 at byte 256 and 1 at
  // 257, to tell the new content from the old file full of 0x01.
  for (std::size_t i = 0; i < 370; ++i) m[i] = static_cast<std::uint8_t>(i < 256 ? 255 - i : i & 1);
  ASSERT_EQ(sim::write_pager_file(p.string(), m), "");
  EXPECT_EQ(slurp(p), as_string(m));
  EXPECT_EQ(entries(), std::vector<std::string>{"pager.bin"});
}

TEST_F(PagerFile, FailedWriteLeavesNoTemporaryFile) {
  // The name is taken by a directory with content: the new file cannot replace it.
  const fs::path p = dir / "pager.bin";
  // Makes pager.bin itself a directory and puts another one inside it. A file cannot be renamed
  // over a directory, so the write must fail at its last step and clean up after itself.
  fs::create_directories(p / "inside");
  const std::string e = sim::write_pager_file(p.string(), sim::PagerMemory{});
  EXPECT_NE(e.find("cannot write the pager file '" + p.string() + "'"), std::string::npos) << e;
  EXPECT_EQ(entries(), std::vector<std::string>{"pager.bin"});
  EXPECT_TRUE(fs::is_directory(p / "inside"));
}

// The pager on the adapter, driven by the program's own drivers on the virtual clock.
class PagerOnAdapter : public rig::RigTest {
 protected:
  sim::Pager pager;
  void SetUp() override {
    syncdelay = 2;  // the editor's default speed
    pager.attach(rig.adapter);
  }
  static std::string bits_of(const std::uint8_t* a) {
    std::string s;
    for (int i = 0; i < 38; ++i) s += static_cast<char>('0' + a[i]);
    return s;
  }
  // Takes the 370 bytes apart into the program's global output buffers and sends them from there.
  // read_all is its counterpart and uses the same offsets, so the two results compare directly.
  void write_all(const sim::PagerMemory& m) {
    std::memcpy(databufout, m.data(), 256);
    std::memcpy(warray1, m.data() + 256, 38);
    std::memcpy(warray2, m.data() + 294, 38);
    std::memcpy(warray3, m.data() + 332, 38);
    rig::send_to_pager();
  }
  // Collects what the drivers left in the global input buffers, so the result is what came over
  // the lines and not what the simulated chips hold inside; pager.memory() gives the latter.
  sim::PagerMemory read_all() {
    rig::read_from_pager();
    sim::PagerMemory m{};
    std::memcpy(m.data(), databufin, 256);
    std::memcpy(m.data() + 256, rarray1, 38);
    std::memcpy(m.data() + 294, rarray2, 38);
    std::memcpy(m.data() + 332, rarray3, 38);
    return m;
  }
  // 37 is odd, so the image holds each byte value once. The bits repeat every 7 entries while an
  // array has 38, so the three arrays differ and swapping two of them would show. Bytes 256-259
  // are 0, 0, 1, 1.
  static sim::PagerMemory pattern() {
    sim::PagerMemory m{};
    for (std::size_t i = 0; i < 256; ++i) m[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (std::size_t i = 256; i < 370; ++i) m[i] = static_cast<std::uint8_t>((i * 5) % 7 < 3);
    return m;
  }
};

TEST_F(PagerOnAdapter, ContentLoadedIsReadAndContentWrittenIsSaved) {
  const sim::PagerMemory factory = sim::factory_content();
  pager.load(factory);
  // A global of the program, set again here so that the transfers below run at this delay whatever
  // the calls before them did to it.
  syncdelay = 2;
  EXPECT_EQ(read_all(), factory);
  const sim::PagerMemory m = pattern();
  write_all(m);
  // Looks into the chips directly, while the next check reads through the drivers. Together they
  // tell a bad write from a bad read.
  EXPECT_EQ(pager.memory(), m);
  EXPECT_EQ(read_all(), m);
}

using PagerPersists = TempDir;

// One run of the simulator on the pager file `path`: the file read (`created` is whether it was
// new; it starts true so that a read which never says stands out) and the pager on the adapter.
struct RunOnPagerFile {
  // Declared before pager, so the pager attached to this rig's adapter is destroyed first.
  rig::Rig r;
  sim::Pager pager;
  bool created = true;
  // Kept for the test to check, because GoogleTest's fatal assertions cannot be used in a
  // constructor.
  std::string read_error;
  explicit RunOnPagerFile(const std::string& path) {
    syncdelay = 2;
    // All zeros, so content that the second run finds cannot have come from here.
    const sim::PagerMemory factory{};
    sim::PagerMemory loaded{};
    read_error = sim::read_pager_file(path, factory, loaded, created);
    pager.load(loaded);
    pager.attach(r.adapter);
  }
};

TEST_F(PagerPersists, ContentWrittenInOneRunIsReadInTheNext) {
  const std::string path = (dir / "pager.bin").string();
  const sim::PagerMemory m = [] {
    sim::PagerMemory p{};
    for (std::size_t i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    for (std::size_t i = 256; i < 370; ++i) p[i] = static_cast<std::uint8_t>(i % 2);
    return p;
  }();
  {
    // The file does not exist yet, so this run creates it. The block ends the run, rig and pager
    // included, before the next one starts: the file is what carries the content over.
    RunOnPagerFile run(path);
    ASSERT_EQ(run.read_error, "");
    std::memcpy(databufout, m.data(), 256);
    std::memcpy(warray1, m.data() + 256, 38);
    std::memcpy(warray2, m.data() + 294, 38);
    std::memcpy(warray3, m.data() + 332, 38);
    ini_pin();
    wr_page(0);
    release_pin();
    reset_5001();
    wr_arrays();
    // Saving is an explicit step that takes the pager's memory. Without it the second run would
    // find the zeros with which the file was created.
    ASSERT_EQ(sim::write_pager_file(path, run.pager.memory()), "");
  }
  {
    RunOnPagerFile run(path);
    ASSERT_EQ(run.read_error, "");
    // False because the first run left the file behind.
    EXPECT_FALSE(run.created);
    ini_pin();
    rd_page(0);
    release_pin();
    reset_5001();
    rd_arrays();
    EXPECT_EQ(std::string(databufin, databufin + 256), std::string(m.begin(), m.begin() + 256));
    EXPECT_EQ(std::string(rarray1, rarray1 + 38), std::string(m.begin() + 256, m.begin() + 294));
    EXPECT_EQ(std::string(rarray2, rarray2 + 38), std::string(m.begin() + 294, m.begin() + 332));
    EXPECT_EQ(std::string(rarray3, rarray3 + 38), std::string(m.begin() + 332, m.end()));
  }
}

TEST_F(PagerOnAdapter, Faults) {
  const sim::PagerMemory m = pattern();
  struct Case {
    const char* name;
    bool sim::Faults::*flag;
    bool power;               // what the power line reports
    bool eeprom_holds_write;  // the EEPROM took the image
    bool decoder_holds_write;
  };
  // With stuck-bits and slow-write the EEPROM is there but does not end up with the whole image,
  // so its column is false while the decoder is not affected. A null flag stands for no fault.
  const Case cases[] = {
      {"none", nullptr, true, true, true},
      {"no-power", &sim::Faults::no_power, false, false, false},
      {"no-eeprom", &sim::Faults::no_eeprom, true, false, true},
      {"no-decoder", &sim::Faults::no_decoder, true, true, false},
      {"stuck-bits", &sim::Faults::stuck_bits, true, false, true},
      {"slow-write", &sim::Faults::slow_write, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new rig and pager, so no fault carries over. write_all and read_all can
    // still be used, as they go through the program's global buffers and drivers and do not touch
    // the fixture's own pager.
    rig::Rig r;
    syncdelay = 2;
    sim::Pager p;
    sim::PagerMemory before{};
    for (std::size_t i = 0; i < 256; ++i) before[i] = 0xFF;
    p.load(before);
    p.attach(r.adapter);
    sim::Faults f;
    if (c.flag != nullptr) f.*c.flag = true;
    p.apply(f);
    EXPECT_EQ(power_detect(), c.power ? 1 : 0);
    write_all(m);
    const sim::PagerMemory got = read_all();
    const std::string image(got.begin(), got.begin() + 256), want(m.begin(), m.begin() + 256);
    // Compares two truth values, so a write that lands although the fault should prevent it fails
    // just like one that is lost.
    EXPECT_EQ(image == want, c.eeprom_holds_write);
    EXPECT_EQ(std::string(got.begin() + 256, got.end()) == std::string(m.begin() + 256, m.end()),
              c.decoder_holds_write);
    // These two faults are left out because their EEPROM still answers; what it returns is not
    // simply 0xFF in every byte.
    if (!c.eeprom_holds_write && c.flag != &sim::Faults::stuck_bits &&
        c.flag != &sim::Faults::slow_write) {
      EXPECT_EQ(image, std::string(256, '\xFF'));  // absent or unpowered: SDA stays high
    }
    if (!c.decoder_holds_write) {  // absent or unpowered: pin 11 stays high, read as 0 bits
      // 114 is three arrays of 38 entries.
      EXPECT_EQ(std::string(got.begin() + 256, got.end()), std::string(114, '\0'));
    }
  }
}

TEST_F(PagerOnAdapter, StuckBitsAreTwoBitsOfOneByte) {
  sim::PagerMemory m = pattern();
  pager.load(m);
  // Applied after the load, because the stuck level is the opposite of what the bits hold at that
  // moment.
  pager.apply([] { sim::Faults f; f.stuck_bits = true; return f; }());
  m[sim::stuck_address] ^= sim::stuck_mask;  // stuck at the opposite of what they held
  EXPECT_EQ(read_all(), m);
  // Writing the byte changes only its other bits.
  sim::PagerMemory w = m;
  // Inverts the whole byte, so the write asks every bit to change: the stuck ones must refuse and
  // the other six must follow.
  w[sim::stuck_address] = static_cast<std::uint8_t>(~m[sim::stuck_address]);
  write_all(w);
  const sim::PagerMemory got = read_all();
  for (std::size_t i = 0; i < 256; ++i) {
    if (i == sim::stuck_address) {
      EXPECT_EQ(got[i] & sim::stuck_mask, m[i] & sim::stuck_mask);
      // The operator ~ works on an int and sets the bits above the byte as well; 0xFF cuts them
      // off again.
      EXPECT_EQ(got[i] & ~sim::stuck_mask & 0xFF, w[i] & ~sim::stuck_mask & 0xFF);
    } else {
      EXPECT_EQ(got[i], w[i]) << i;
    }
  }
}

TEST_F(PagerOnAdapter, ChipsFollowThePowerLine) {
  const sim::PagerMemory m = pattern();
  pager.load(sim::PagerMemory{});
  // Switches the adapter's line itself, without any fault set, so the same pager can lose its
  // supply and get it back.
  rig.adapter.power = false;
  write_all(m);
  rig.adapter.power = true;
  EXPECT_EQ(read_all(), sim::PagerMemory{});  // nothing landed without supply
  write_all(m);
  EXPECT_EQ(read_all(), m);
  rig.adapter.power = false;
  const sim::PagerMemory dark = read_all();
  EXPECT_EQ(std::string(dark.begin(), dark.begin() + 256), std::string(256, '\xFF'));
  EXPECT_EQ(std::string(dark.begin() + 256, dark.end()), std::string(114, '\0'));
  // Asks the chips directly, since a read over the lines returns nothing useful while the power is
  // off.
  EXPECT_EQ(pager.memory(), m);  // the chips keep their content
}

// The real binary, for what must happen before the terminal opens.
using rig::Outcome;

class SimBinary : public TempDir {
 protected:
  // Runs the binary with no terminal: standard input from /dev/null, output to files.
  Outcome run(const std::string& args) { return rig::run_program(dir, "k40eedi-sim", args); }

};

TEST_F(SimBinary, HelpAndVersionGoToStandardOutput) {
  // The simulator's options and the batch commands.
  sim::Options options;
  k40::BatchOptions batch;
  // The expected help is built from the same option definitions instead of being typed in, so a
  // new option needs no change here.
  const auto line = sim::command_line(options);
  k40::add_batch_options(*line, batch);
  const std::string help = line->help();
  for (const char* opt : {"--help", "-h"}) {
    const Outcome r = run(opt);
    EXPECT_EQ(r.status, 0) << opt;
    EXPECT_EQ(r.out, help) << opt;
    EXPECT_EQ(r.err, "") << opt;
  }
  // Another option comes first, to show that --version need not be the first word.
  const Outcome r = run("--fast --version");
  EXPECT_EQ(r.status, 0);
  // The build's version, and the commit where the build names one (tests/install/check_help.sh
  // checks which).
  EXPECT_EQ(r.out, platform::version_text(sim::program) + "\n");
  // Checks the number against the build's own macro, since the comparison above would also accept
  // a wrong number from version_text.
  EXPECT_EQ(r.out.rfind(std::string("k40eedi-sim ") + K40_VERSION, 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(SimBinary, OptionErrorsEndWithStatus2BeforeTheScreen) {
  // One example each of an unknown option, a missing argument and an unknown fault name. In the
  // last, the valid 5001 must not start the programmer.
  for (const char* args : {"--bogus", "--pager", "--fault melted 5001"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;  // nothing drawn
    EXPECT_NE(r.err.find("k40eedi-sim: "), std::string::npos) << args;
    EXPECT_NE(r.err.find("Usage: "), std::string::npos) << args;
  }
}

TEST_F(SimBinary, PagerFileOfAnotherSizeIsRefused) {
  // 256 would be an image without its arrays, while 369 and 371 miss the right size by one byte on
  // either side.
  for (std::size_t size : {0u, 256u, 369u, 371u}) {
    const fs::path p = dir / "pager.bin";
    const std::string content(size, '\x5A');
    {
      std::ofstream f(p, std::ios::binary | std::ios::trunc);
      f << content;
    }
    const Outcome r = run("--fast --pager pager.bin 5001");
    EXPECT_EQ(r.status, 2) << size;  // a file error
    EXPECT_EQ(r.out, "") << size;  // refused before the screen opened
    EXPECT_NE(r.err.find("pager.bin"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::to_string(size) + " bytes"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("370"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(p), content) << "the refused file was changed";
  }
}

TEST_F(SimBinary, UnusableFilesAreRefusedBeforeTheScreen) {
  struct Case {
    std::string args;
    std::string message_part;
  };
  // The first file is missing and cannot be created, the second is the trace output, and "." is
  // the scratch folder itself.
  const Case cases[] = {
      {"--fast --pager no-such-dir/p.bin", "cannot write the pager file 'no-such-dir/p.bin'"},
      {"--fast --trace no-such-dir/t.vcd 5001", "cannot write the trace file no-such-dir/t.vcd"},
      {"--fast --pager . 5001", "'.' is a folder, not a regular file"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;  // a file error
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
  }
}

TEST(SimBinaryUnprivileged, APagerFileThatCouldNotBeWrittenBackIsRefusedAtStart) {
  // Opened while the build folder may still be entered.
  const int program = ::open(K40_BINARY_DIR "/k40eedi-sim", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(program, 0);
  // The superuser is not held back by permission bits, so the cases below need a user without such
  // rights to fail as expected.
  unprivileged::run([program] {
    // An array and not a pointer to a literal, because mkdtemp overwrites the X characters in
    // place. The folder is made in here so that the unprivileged user owns it and may change its
    // permissions.
    char templ[] = "/tmp/k40-pager-perm-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const fs::path dir = templ;
    // Both iterators must belong to one object, so this relies on factory_content() returning a
    // reference to the same content at each call.
    const std::string content(sim::factory_content().begin(), sim::factory_content().end());
    struct Case {
      const char* name;
      fs::perms file, folder;
      const char* says;
    };
    // The two cases are opposites: a file of mode 0400 in a folder of 0700, then a file of 0600 in
    // a folder of 0500. The folder keeps its execute bit so that the file can still be reached,
    // but no new file can be made beside it, and the message must name the folder as the cause.
    const Case cases[] = {
        {"a read-only pager file", fs::perms::owner_read, fs::perms::owner_all,
         "cannot write the pager file 'pager.bin': Permission denied"},
        {"a pager file in a read-only folder", fs::perms::owner_read | fs::perms::owner_write,
         fs::perms::owner_read | fs::perms::owner_exec,
         "cannot write the pager file 'pager.bin': Permission denied (its folder '.' cannot be "
         "written)"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const fs::path p = dir / "pager.bin";
      fs::permissions(dir, fs::perms::owner_all);
      {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << content;
      }
      fs::permissions(p, c.file);
      fs::permissions(dir, c.folder);
      // The editor, the array programmer and a batch command alike.
      const std::vector<std::vector<std::string>> modes = {{}, {"5001"}, {"--read", "out.cfg"}};
      for (const auto& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "" : mode[0]);
        std::vector<std::string> args = {"--fast", "--pager", "pager.bin"};
        args.insert(args.end(), mode.begin(), mode.end());
        const unprivileged::Outcome r = unprivileged::run_program(program, args, dir.string());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");  // refused before the screen opened
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      }
      // Deleting a file needs write permission on its folder, so this must come before remove_all;
      // the file's own mode does not matter for that.
      fs::permissions(dir, fs::perms::owner_all);
      EXPECT_EQ(slurp(p), content);
    }
    fs::remove_all(dir);
  });
  ::close(program);
}

}  // namespace
