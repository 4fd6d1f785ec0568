// The one TOML parse of every reader, and its bound on depth: toml++ recurses once per part of a
// dotted key or header, so a key of some 50,000 parts (100 KB) overflowed the stack of every
// program that reads TOML. The scan in front of it refuses what nests deeper than the bound,
// with its line, and lets through what strings and comments only seem to nest.
#include <gtest/gtest.h>

#include <string>

#include "console/toml_parse.h"
#include "ports/ftdi_wiring.h"
#include "ports/gpio_wiring.h"
#include "sim/factory.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A dotted key of `parts` parts: k.k.k
std::string deep(std::size_t parts) {
  std::string s = "k";
  for (std::size_t i = 1; i < parts; ++i) s += ".k";
  return s;
}

std::string repeated(const std::string& s, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

constexpr std::size_t limit = platform::max_toml_depth;
constexpr std::size_t crash_parts = 50000;  // about 100 KB: enough to overflow toml++'s stack

TEST(TomlDepth, WhatNestsWithinTheBoundIsParsed) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"a key of as many parts as the bound", deep(limit) + " = 1\n"},
      {"a header of as many parts", "[" + deep(limit) + "]\n"},
      {"a header and a key together at the bound", "[" + deep(limit / 2) + "]\n" + deep(limit / 2) + " = 1\n"},
      {"arrays nested to the bound under a key",
       "v = " + repeated("[", limit - 1) + repeated("]", limit - 1) + "\n"},
      {"dots in strings and comments count for nothing",
       "a = \"" + repeated(".x", 1000) + "\"\n# " + repeated(".y", 1000) + "\nb = '" +
           repeated(".z", 1000) + "'\n"},
      {"a deep key inside a multi-line string is text",
       "a = \"\"\"\n" + deep(1000) + " = 1\n\"\"\"\nb = '''\n[" + deep(1000) + "]\n'''\n"},
      {"a quoted part with dots is one part", "\"" + deep(1000) + "\" = 1\n"},
      {"a multi-line string may end in two more quotes", "a = \"\"\"x\"\"\"\"\"\nb = 1\n"},
      {"an escaped quote does not end a string", "a = \"\\\"" + repeated(".k", 100) + "\"\nb = 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TomlParsed p = platform::parse_toml(c.text, "t.toml");
    EXPECT_TRUE(p.ok) << p.line << ": " << p.description;
  }
}

TEST(TomlDepth, WhatNestsDeeperIsRefusedWithItsLineBeforeToml) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    std::string description;
  };
  const std::string key_parts = "a key of more than 32 dotted parts";
  const std::string values = "arrays and inline tables nested more than 32 deep";
  const Case cases[] = {
      {"a key of one part more", deep(limit + 1) + " = 1\n", 1, key_parts},
      {"the key of the crash", deep(crash_parts) + " = 1\n", 1, key_parts},
      {"a header of one part more, on line 3", "x = 1\n\n[" + deep(limit + 1) + "]\n", 3,
       "a table header of more than 32 dotted parts"},
      {"an array of tables one level deeper", "[[" + deep(limit) + "]]\n", 1,
       "a table header nested more than 32 deep"},
      {"a header and a key together deeper", "[" + deep(20) + "]\n" + deep(13) + " = 1\n", 2,
       "a key nested more than 32 tables deep"},
      {"arrays nested one deeper", "v = " + repeated("[", limit) + repeated("]", limit) + "\n", 1, values},
      {"an inline table's dotted key", "v = { " + deep(limit) + " = 1 }\n", 1, values},
      {"arrays over lines", "v = [\n  [\n" + repeated("[", limit) + "\n", 3, values},
      {"a deep key after a string with an escaped quote", "a = \"q\\\".\"\n" + deep(crash_parts) + " = 1\n",
       2, key_parts},
      {"a deep key after a multi-line literal", "a = '''x'''\n" + deep(crash_parts) + " = 1\n", 2, key_parts},
      {"a deep key after a line toml++ would refuse", "a = = =\n" + deep(crash_parts) + " = 1\n", 2, key_parts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TomlParsed p = platform::parse_toml(c.text, "t.toml");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.line, c.line);
    EXPECT_EQ(p.description, c.description);
  }
  // toml++'s own refusals keep their words and lines.
  const platform::TomlParsed p = platform::parse_toml("a = 1\nb = \n", "t.toml");
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.line, 2u);
  EXPECT_FALSE(p.description.empty());
}

// The key of the crash through each reader: the text form, a value of set, a cell of a series'
// list, the wiring of the FT232H and of the GPIO chips.
TEST(TomlDepth, EveryReaderRefusesTheKeyOfTheCrashWithItsLine) {
  const rig::TempFolder tmp("k40-toml-depth");
  const fs::path& dir = tmp.path();
  const std::string key = deep(crash_parts) + " = 1";
  const sim::PagerMemory factory = sim::factory_content();
  rig::write_bytes(dir / "T.CFG", {factory.begin(), factory.end()});

  {
    SCOPED_TRACE("k40eedi-cfg import");
    std::ofstream(dir / "T.toml") << "[options]\n" << key << "\n";
    const rig::Outcome r = rig::run_program(dir, "k40eedi-cfg", "import T.toml OUT.CFG");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "k40eedi-cfg: T.toml:2: a key of more than 32 dotted parts; nothing written\n");
    EXPECT_FALSE(fs::exists(dir / "OUT.CFG"));
  }
  {
    SCOPED_TRACE("k40eedi-cfg set");
    const rig::Outcome r = rig::run_program(
        dir, "k40eedi-cfg", "set T.CFG 'options.Alert time=\"1\"\n" + key + "\nz = \"2\"'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(": a key of more than 32 dotted parts; nothing written\n"), std::string::npos)
        << r.err.substr(0, 200);
    EXPECT_EQ(rig::read_bytes(dir / "T.CFG"), (std::vector<std::uint8_t>(factory.begin(), factory.end())));
  }
  {
    SCOPED_TRACE("k40eedi-sim --units");
    fs::create_directory(dir / "B");
    rig::write_bytes(dir / "B" / "P01.BIN", {factory.begin(), factory.end()});
    // One quoted cell: the value "1", the key and z = "2" on lines of their own.
    std::ofstream(dir / "L.csv") << "options.Alert time\n\"\"\"1\"\"\n" << key << "\nz = \"\"2\"\"\"\n";
    const rig::Outcome r = rig::run_program(
        dir, "k40eedi-sim", "--fast --pagers B --write-each T.CFG --units L.csv --log G.csv");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("k40eedi-sim: L.csv line 2: ", 0), 0u) << r.err.substr(0, 200);
    EXPECT_NE(r.err.find(": a key of more than 32 dotted parts; no pager was touched"), std::string::npos)
        << r.err.substr(0, 200);
    EXPECT_FALSE(fs::exists(dir / "G.csv"));
  }
  const std::string wiring = "# the adapter's lines\n" + key + "\n";
  ftdi::Wiring f;
  EXPECT_EQ(ftdi::parse_wiring(wiring, "w.toml", f), "w.toml:2: a key of more than 32 dotted parts");
  gpio::Wiring g;
  EXPECT_EQ(gpio::parse_wiring(wiring, "w.toml", g), "w.toml:2: a key of more than 32 dotted parts");
}

}  // namespace
