// Every input file of every program through the one reading routine: only a regular file is
// read, a FIFO is refused and never waited on, a folder and a device are refused, and no input is
// read past the cap its reader gives (a series' list and log, the wiring, the template as a
// configuration file). And a program started with its standard descriptors closed does not let
// its messages into the files it opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "console/input_file.h"
#include "ports/ftdi_wiring.h"
#include "ports/gpio_wiring.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

#include "tests/support/asan.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A file of `size` bytes that takes no room: a hole, read as zeros.
void sparse(const fs::path& p, off_t size) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// `body`'s result in a child that an alarm ends if it waits and that may take no more than
// 512 MiB of address space (unless under AddressSanitizer): a reader that blocks on a FIFO or reads an endless input whole does not take the suite
// with it. "(no answer)" when the child did not come back with one.
std::string in_child(const std::function<std::string()>& body) {
  char name[] = "/tmp/k40-input-XXXXXX";
  const int out = ::mkstemp(name);
  ::unlink(name);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
#ifndef K40_ASAN
    const rlimit memory{512u << 20, 512u << 20};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    ::alarm(10);
    const std::string said = body();
    if (::write(out, said.data(), said.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string said;
  char buf[4096];
  ::lseek(out, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(out);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "(no answer)";
}

class InputFiles : public ::testing::Test {
 protected:
  rig::TempFolder tmp{"k40-input"};
  fs::path at(const char* name) const { return tmp.path() / name; }
};

TEST_F(InputFiles, TheRoutineReadsRegularFilesUpToTheCap) {
  std::ofstream(at("ten")) << "0123456789";
  ::mkfifo(at("fifo").c_str(), 0644);
  fs::create_directory(at("folder"));
  sparse(at("endless"), off_t{1} << 32);  // 4 GiB of nothing
  struct Case {
    const char* name;
    std::string file;
    std::size_t cap;
    platform::Beyond beyond;
    std::string text, error;
    bool longer;
  };
  using platform::Beyond;
  const std::string ten = at("ten");
  const Case cases[] = {
      {"a file within the cap", ten, 11, Beyond::refused, "0123456789", "", false},
      {"a file of exactly the cap", ten, 10, Beyond::refused, "0123456789", "", false},
      {"a byte more is refused", ten, 9, Beyond::refused, "", ten + " holds more than 9 bytes", true},
      {"or read up to the cap", ten, 4, Beyond::ignored, "0123", "", true},
      {"a file of 4 GiB stops at the cap", at("endless"), 1 << 20, Beyond::refused, "",
       at("endless").string() + " holds more than 1 MiB", true},
      {"a FIFO is refused", at("fifo"), 100, Beyond::refused, "", at("fifo").string() + " is a FIFO, not a regular file", false},
      {"a folder is refused", at("folder"), 100, Beyond::refused, "",
       at("folder").string() + " is a folder, not a regular file", false},
      {"a device is refused", "/dev/zero", 100, Beyond::refused, "", "/dev/zero is a device, not a regular file", false},
      {"a missing file", at("missing"), 100, Beyond::refused, "",
       "cannot read " + at("missing").string() + ": No such file or directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::Input in = platform::read_input(c.file, c.cap, c.beyond);
    EXPECT_EQ(in.text, c.text);
    EXPECT_EQ(in.error, c.error);
    EXPECT_EQ(in.longer, c.longer);
  }
  EXPECT_EQ(platform::read_input(ten, 4, Beyond::refused, "the list").error, "the list holds more than 4 bytes");
}

// The wiring files of the FT232H and of the GPIO chips: the reader once opened them with an
// ifstream, which waits for ever on a FIFO, reads /dev/zero until memory runs out and reads a
// folder as empty text.
TEST_F(InputFiles, TheWiringIsReadAsEveryInputIs) {
  ::mkfifo(at("fifo").c_str(), 0644);
  fs::create_directory(at("folder"));
  std::ofstream(at("big.toml")) << std::string((1 << 20) + 1, '#');
  const std::pair<std::string, std::string> cases[] = {
      {at("fifo"), "the wiring " + at("fifo").string() + " is a FIFO, not a regular file"},
      {"/dev/zero", "the wiring /dev/zero is a device, not a regular file"},
      {at("folder"), "the wiring " + at("folder").string() + " is a folder, not a regular file"},
      {at("big.toml"), "the wiring " + at("big.toml").string() + " holds more than 1 MiB, more than any wiring file"},
  };
  for (const auto& c : cases) {
    const std::string& file = c.first;
    const std::string& says = c.second;
    SCOPED_TRACE(file);
    EXPECT_EQ(in_child([&] {
                ftdi::Wiring w;
                return ftdi::read_wiring(file, w);
              }),
              says);
    EXPECT_EQ(in_child([&] {
                gpio::Wiring w;
                return gpio::read_wiring(file, w);
              }),
              says);
  }
}

// A series on the simulated bench: the template as the editor's load reads it, the list and the
// log of --resume refused past their caps before any of them is taken.
class SeriesInputs : public InputFiles {
 protected:
  void SetUp() override {
    ASSERT_EQ(run("--fast --pager T.BIN --read T.CFG").status, 0);
    fs::create_directory(at("B"));
    fs::copy_file(at("T.BIN"), at("B") / "P01.BIN");
    std::ofstream(at("L.csv")) << "address.1.PN\n1004000\n";
  }
  rig::Outcome run(const std::string& args) { return rig::run_program(tmp.path(), "k40eedi-sim", args); }
  static constexpr std::size_t cap = 16 << 20;
};

TEST_F(SeriesInputs, AListOrALogPastItsCapIsRefused) {
  std::ofstream(at("BIG.csv")) << "address.1.PN\n" << std::string(cap, '1') << "\n";
  rig::Outcome r = run("--fast --pagers B --write-each T.CFG --units BIG.csv --log G.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "k40eedi-sim: BIG.csv holds more than 16 MiB; no pager was touched. Give the list "
                   "of the series\n");
  EXPECT_FALSE(fs::exists(at("G.csv")));

  std::ofstream(at("G.csv")) << "time,row\n" << std::string(cap, 'x') << "\n";
  const std::string log = slurp(at("G.csv"));
  r = run("--fast --pagers B --write-each T.CFG --units L.csv --log G.csv --resume");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "k40eedi-sim: G.csv holds more than 16 MiB; no pager was touched. Give the log of "
                   "the series to resume\n");
  EXPECT_TRUE(slurp(at("G.csv")) == log);
}

// The editor's load reads a configuration file's first 370 bytes; the series hashes what it
// loads, so a template with bytes appended is the same template.
TEST_F(SeriesInputs, TheTemplateIsHashedOverWhatTheLoadReads) {
  fs::copy_file(at("T.CFG"), at("LONG.CFG"));
  std::ofstream(at("LONG.CFG"), std::ios::app) << "bytes after the file";
  ASSERT_EQ(run("--fast --pagers B --write-each T.CFG --units L.csv --log G.csv").status, 0);
  fs::remove(at("B") / "P01.BIN");
  fs::copy_file(at("T.BIN"), at("B") / "P01.BIN");
  ASSERT_EQ(run("--fast --pagers B --write-each LONG.CFG --units L.csv --log H.csv").status, 0);
  const std::string g = slurp(at("G.csv")), h = slurp(at("H.csv"));
  EXPECT_EQ(g.substr(0, g.find('\n')), h.substr(0, h.find('\n')));
  EXPECT_TRUE(contains(g.substr(0, g.find('\n')), "template sha256:"));
}

// With descriptors 1 and 2 closed, the trace's folder took 1 and its temporary file 2, and the
// progress lines went into the VCD; a run with others closed must not either.
TEST_F(InputFiles, AProgramStartedWithItsStandardDescriptorsClosedKeepsItsFilesClean) {
  ASSERT_EQ(rig::run_program(tmp.path(), "k40eedi-sim", "--fast --read CFG").status, 0);
  for (const char* closed : {">&- 2>&-", "2>&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closed);
    fs::remove(at("T.vcd"));
    const std::string cmd = "cd '" + tmp.path().string() + "' && '" K40_BINARY_DIR
                            "/k40eedi-sim' --fast --trace T.vcd --verify CFG " +
                            closed;
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    const std::string vcd = slurp(at("T.vcd"));
    EXPECT_EQ(vcd.rfind("$version", 0), 0u) << vcd.substr(0, 200);
    EXPECT_FALSE(contains(vcd, "k40eedi-sim: ")) << vcd.substr(0, 200);
  }
}

}  // namespace
