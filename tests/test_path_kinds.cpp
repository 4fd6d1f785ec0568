// Names that are not plain files, against every file input and output of the three programs: a
// FIFO, a folder, a device, a link that leads nowhere, a file its user may not read. Each is an
// entry that exists (for the overwrite question and the refusals without --force alike); an
// input that is not a regular file, and an output that exists but is not one, is refused with a
// message, and nothing waits on a FIFO. A row names the use (the program and its arguments, with
// NAME where the name goes), the kind, and what the program must end in; adding a row is adding
// a line to the table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/k40eedi.h"
#include "40VK/sequence.h"
#include "app/program.h"
#include "console/keys.h"
#include "console/platform.h"
#include "tests/support/files.h"
#include "tests/support/invariants.h"
#include "tests/support/rig.h"
#include "tests/support/script.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { fifo, folder, device, dangling_link, unreadable };

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::fifo: return "FIFO";
    case Kind::folder: return "folder";
    case Kind::device: return "device";
    case Kind::dangling_link: return "dangling_link";
    case Kind::unreadable: return "unreadable_file";
  }
  return "";
}

// The device is a null device of the case's own, made with mknod where the suite may (as root):
// a program that wrongly replaced its device would otherwise replace the machine's /dev/null.
// Elsewhere it is /dev/null itself, which a user who may not write /dev cannot replace.
bool own_device() { return ::geteuid() == 0; }

// The name of the case's entry (relative to the case's folder) and how it is made.
std::string name_of(Kind k) { return k == Kind::device && !own_device() ? "/dev/null" : "X"; }

void make(Kind k, const fs::path& dir) {
  const fs::path x = dir / "X";
  switch (k) {
    case Kind::fifo: ASSERT_EQ(::mkfifo(x.c_str(), 0666), 0); break;
    case Kind::folder: fs::create_directory(x); break;
    case Kind::device:
      if (own_device()) {
        ASSERT_EQ(::mknod(x.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
      }
      break;
    case Kind::dangling_link: fs::create_symlink("ELSEWHERE", x); break;
    case Kind::unreadable:
      rig::write_bytes(x, std::vector<std::uint8_t>(370, 0x5A));
      fs::permissions(x, fs::perms::none);
      break;
  }
}

// The entry is still what it was made as.
void expect_untouched(Kind k, const fs::path& dir) {
  struct stat st {};
  const std::string name = name_of(k);
  ASSERT_EQ(::lstat(name[0] == '/' ? name.c_str() : (dir / name).c_str(), &st), 0);
  switch (k) {
    case Kind::fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
    case Kind::folder: EXPECT_TRUE(S_ISDIR(st.st_mode)); break;
    case Kind::device: EXPECT_TRUE(S_ISCHR(st.st_mode)); break;
    case Kind::dangling_link:
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_FALSE(fs::exists(dir / "ELSEWHERE"));
      break;
    case Kind::unreadable:
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_size, 370);
      EXPECT_EQ(st.st_mode & 07777, 0u);
      break;
  }
}

// Where the save through a link that leads nowhere went: the link stays, its target is made.
void expect_made_through_link(const fs::path& dir) {
  EXPECT_TRUE(fs::is_symlink(dir / "X"));
  EXPECT_EQ(fs::read_symlink(dir / "X"), "ELSEWHERE");
  EXPECT_TRUE(fs::is_regular_file(dir / "ELSEWHERE"));
  EXPECT_GT(fs::file_size(dir / "ELSEWHERE"), 0u);
}

// What a row must end in: the status, a part of the last message, and whether the entry stays
// as it was (a save through a link that leads nowhere makes its target).
struct Ends {
  int status;
  std::string says;
  bool untouched = true;
};

struct Row {
  const char* use;                // the program and its arguments, NAME for the name
  Kind kind;
  Ends ends;
};

// The editor's F3 and F4, typed into the rig; the others run the built programs. P is a pager
// file, CFG a configuration file, T.toml its text form, all in the case's folder.
const std::string f3 = "editor F3 NAME", f4 = "editor F4 NAME";

const Row rows[] = {
    // ---- inputs ----
    {"editor F4 NAME", Kind::fifo, {0, " Loading file... load file error!"}},
    {"editor F4 NAME", Kind::folder, {0, " Loading file... load file error!"}},
    {"editor F4 NAME", Kind::device, {0, " Loading file... load file error!"}},
    {"editor F4 NAME", Kind::dangling_link, {0, " Loading file... load file error!"}},
    {"editor F4 NAME", Kind::unreadable, {0, " Loading file... load file error!"}},
    {"k40eedi-sim --fast --pager P --write NAME", Kind::fifo, {2, "X is a FIFO, not a regular file; nothing was done"}},
    {"k40eedi-sim --fast --pager P --write NAME", Kind::folder, {2, "X is a folder, not a regular file; nothing was done"}},
    {"k40eedi-sim --fast --pager P --write NAME", Kind::device, {2, "NAME is a device, not a regular file; nothing was done"}},
    {"k40eedi-sim --fast --pager P --write NAME", Kind::dangling_link, {2, "load file error!: cannot read X: No such file or directory"}},
    {"k40eedi-sim --fast --pager P --write NAME", Kind::unreadable, {2, "cannot read X: Permission denied"}},
    {"k40eedi-sim --fast --pager P --verify NAME", Kind::fifo, {2, "X is a FIFO, not a regular file; nothing was done"}},
    {"k40eedi-sim --fast --pager P --verify NAME", Kind::unreadable, {2, "cannot read X: Permission denied"}},
    {"k40eedi-sim --fast --pager P --load NAME", Kind::fifo, {2, "X is a FIFO, not a regular file; nothing was done"}},
    {"k40eedi-sim --fast --pager P --load NAME", Kind::device, {2, "NAME is a device, not a regular file; nothing was done"}},
    {"k40eedi-sim --fast --pager NAME --verify CFG", Kind::fifo, {2, "the pager file 'X' is a FIFO, not a regular file"}},
    {"k40eedi-sim --fast --pager NAME --verify CFG", Kind::folder, {2, "the pager file 'X' is a folder, not a regular file"}},
    {"k40eedi-sim --fast --pager NAME --verify CFG", Kind::device, {2, "the pager file 'NAME' is a device, not a regular file"}},
    {"k40eedi-sim --fast --pager NAME --verify CFG", Kind::dangling_link, {0, "verified: the pager holds what CFG writes", false}},
    {"k40eedi-sim --fast --pager NAME --verify CFG", Kind::unreadable, {2, "cannot read the pager file 'X': Permission denied"}},
    {"k40eedi-cfg check NAME", Kind::fifo, {2, "X is a FIFO, not a regular file"}},
    {"k40eedi-cfg check NAME", Kind::folder, {2, "X is a folder, not a regular file"}},
    {"k40eedi-cfg check NAME", Kind::device, {2, "NAME is a device, not a regular file"}},
    {"k40eedi-cfg check NAME", Kind::dangling_link, {2, "cannot read X: No such file or directory"}},
    {"k40eedi-cfg check NAME", Kind::unreadable, {2, "cannot read X: Permission denied"}},
    {"k40eedi-cfg show NAME", Kind::fifo, {2, "X is a FIFO, not a regular file"}},
    {"k40eedi-cfg diff CFG NAME", Kind::fifo, {2, "X is a FIFO, not a regular file"}},
    {"k40eedi-cfg diff NAME CFG", Kind::device, {2, "NAME is a device, not a regular file"}},
    {"k40eedi-cfg export NAME", Kind::fifo, {2, "X is a FIFO, not a regular file"}},
    {"k40eedi-cfg export NAME", Kind::unreadable, {2, "cannot read X: Permission denied"}},
    {"k40eedi-cfg set NAME options.Alert\\ time=20", Kind::fifo, {2, "X is a FIFO, not a regular file"}},
    {"k40eedi-cfg set NAME options.Alert\\ time=20", Kind::folder, {2, "X is a folder, not a regular file"}},
    {"k40eedi-cfg set NAME options.Alert\\ time=20", Kind::unreadable, {2, "cannot read X: Permission denied"}},
    // The text that import reads: a regular file, or - for the standard input.
    {"k40eedi-cfg import NAME OUT.CFG", Kind::fifo, {2, "X is a FIFO, not a regular file; give a text file, or - for the standard input"}},
    {"k40eedi-cfg import NAME OUT.CFG", Kind::folder, {2, "X is a folder, not a regular file; give a text file, or - for the standard input"}},
    {"k40eedi-cfg import NAME OUT.CFG", Kind::device, {2, "NAME is a device, not a regular file; give a text file, or - for the standard input"}},
    {"k40eedi-cfg import NAME OUT.CFG", Kind::dangling_link, {2, "cannot read X: "}},
    {"k40eedi-cfg import NAME OUT.CFG", Kind::unreadable, {2, "cannot read X: "}},
    // ---- outputs: each kind exists; what is not a regular file is refused even when forced ----
    {"editor F3 NAME", Kind::fifo, {0, " Saving to file... write file error!"}},
    {"editor F3 NAME", Kind::folder, {0, " Saving to file... write file error!"}},
    {"editor F3 NAME", Kind::device, {0, " Saving to file... write file error!"}},
    {"editor F3 NAME", Kind::dangling_link, {0, " Saving to file... ok!", false}},
    {"editor F3 NAME", Kind::unreadable, {0, " Saving to file... write file error!"}},
    {"k40eedi-sim --fast --pager P --read NAME", Kind::fifo, {2, "X exists; nothing was read. Add --force"}},
    {"k40eedi-sim --fast --pager P --read NAME", Kind::dangling_link, {2, "X exists; nothing was read. Add --force"}},
    {"k40eedi-sim --fast --pager P --read NAME", Kind::unreadable, {2, "X exists; nothing was read. Add --force"}},
    {"k40eedi-sim --fast --pager P --read NAME --force", Kind::fifo, {2, "X is a FIFO, not a regular file; nothing was read"}},
    {"k40eedi-sim --fast --pager P --read NAME --force", Kind::folder, {2, "X is a folder, not a regular file; nothing was read"}},
    {"k40eedi-sim --fast --pager P --read NAME --force", Kind::device, {2, "NAME is a device, not a regular file; nothing was read"}},
    {"k40eedi-sim --fast --pager P --read NAME --force", Kind::dangling_link, {0, "read and saved to X", false}},
    {"k40eedi-sim --fast --pager P --read NAME --force", Kind::unreadable, {2, "cannot write X: Permission denied; nothing was read"}},
    {"k40eedi-sim --fast --pager P --trace NAME --verify CFG", Kind::fifo, {2, "cannot write the trace file X: a FIFO"}},
    {"k40eedi-sim --fast --pager P --trace NAME --verify CFG", Kind::folder, {2, "cannot write the trace file X: a folder"}},
    {"k40eedi-sim --fast --pager P --trace NAME --verify CFG", Kind::device, {2, "cannot write the trace file NAME: a device"}},
    {"k40eedi-sim --fast --pager P --trace NAME --verify CFG", Kind::dangling_link, {0, "verified", false}},
    {"k40eedi-sim --fast --pager P --trace NAME --verify CFG", Kind::unreadable, {2, "cannot write the trace file X: Permission denied"}},
    {"k40eedi-cfg import T.toml NAME", Kind::fifo, {2, "X exists; --force replaces it"}},
    {"k40eedi-cfg import T.toml NAME", Kind::dangling_link, {2, "X exists; --force replaces it"}},
    {"k40eedi-cfg import T.toml NAME", Kind::unreadable, {2, "X exists; --force replaces it"}},
    {"k40eedi-cfg import --force T.toml NAME", Kind::fifo, {2, "X is a FIFO, not a regular file; nothing written"}},
    {"k40eedi-cfg import --force T.toml NAME", Kind::folder, {2, "X is a folder, not a regular file; nothing written"}},
    {"k40eedi-cfg import --force T.toml NAME", Kind::device, {2, "NAME is a device, not a regular file; nothing written"}},
    {"k40eedi-cfg import --force T.toml NAME", Kind::dangling_link, {0, "", false}},
    {"k40eedi-cfg import --force T.toml NAME", Kind::unreadable, {2, "cannot write X: Permission denied; nothing written"}},
    {"k40eedi-cfg export CFG -o NAME", Kind::fifo, {2, "X exists; --force replaces it"}},
    {"k40eedi-cfg export CFG -o NAME", Kind::dangling_link, {2, "X exists; --force replaces it"}},
    {"k40eedi-cfg export CFG -o NAME --force", Kind::fifo, {2, "X is a FIFO, not a regular file; nothing written"}},
    {"k40eedi-cfg export CFG -o NAME --force", Kind::folder, {2, "X is a folder, not a regular file; nothing written"}},
    {"k40eedi-cfg export CFG -o NAME --force", Kind::device, {2, "NAME is a device, not a regular file; nothing written"}},
    {"k40eedi-cfg export CFG -o NAME --force", Kind::dangling_link, {0, "", false}},
    {"k40eedi-cfg export CFG -o NAME --force", Kind::unreadable, {2, "cannot write X: Permission denied; nothing written"}},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.use << " on a " << kind_name(row.kind); }

struct Outcome {
  int status = -1;  // -1: did not end by itself (a wait on a FIFO ends in the alarm)
  std::string said;
};

std::string slurp(int fd) {
  std::string s;
  char buf[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

// The start of a child: in the case's folder, not root for an unreadable file (root reads any
// file), and ended by an alarm if it waits.
void child_start(const fs::path& dir, bool unprivileged) {
  if (unprivileged && ::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged::nobody) != 0 ||
       ::setuid(unprivileged::nobody) != 0))
    ::_exit(120);
  if (::chdir(dir.c_str()) != 0) ::_exit(121);
  ::alarm(10);
}

Outcome wait_for(pid_t pid, int out) {
  Outcome r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.said = slurp(out);
  ::close(out);
  return r;
}

// The editor in the rig, the name typed after `command`, 'Y' to the overwrite question; what the
// message line shows at the end is what was said.
Outcome run_editor(const fs::path& dir, std::uint16_t command, const std::string& name, bool unpriv) {
  char out_name[] = "/tmp/k40-kinds-XXXXXX";
  const int out = ::mkstemp(out_name);
  ::unlink(out_name);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    child_start(dir, unpriv);
    rig::Rig r;
    rig::Script script;
    platform::install(&script, &r.adapter, &r.clock);
    std::string said;
    script.keys({command}).text(name).keys({key::enter}).then([&] {
      if (work == 2 && commode == step::overwrite_answer)
        script.keys({key::yes}).then([&] { said = rig::editor_message(); });
      else
        said = rig::editor_message();
    });
    try {
      k40eedi();
    } catch (const platform::KeysExhausted&) {
    }
    if (::write(out, said.data(), said.size()) < 0) ::_exit(122);
    ::_exit(0);
  }
  return wait_for(pid, out);
}

// A built program with shell-free words; everything it prints is caught.
Outcome run_program(const fs::path& dir, const std::string& words, bool unpriv) {
  std::vector<std::string> args;
  std::string word;
  for (std::size_t i = 0; i <= words.size(); ++i) {
    if (i < words.size() && words[i] == '\\') {
      word += words[++i];
    } else if (i == words.size() || words[i] == ' ') {
      if (!word.empty()) args.push_back(word);
      word.clear();
    } else {
      word += words[i];
    }
  }
  // Opened before root is given up, since the build folder may be closed to others.
  const int program = ::open((std::string(K40_BINARY_DIR) + "/" + args[0]).c_str(), O_RDONLY | O_CLOEXEC);
  char out_name[] = "/tmp/k40-kinds-XXXXXX";
  const int out = ::mkstemp(out_name);
  ::unlink(out_name);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    child_start(dir, unpriv);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char term[] = "TERM=dumb";
    char* env[] = {term, nullptr};
    ::fexecve(program, argv.data(), env);
    ::_exit(127);
  }
  ::close(program);
  return wait_for(pid, out);
}

std::string with_name(std::string use, const std::string& name) {
  use.replace(use.find("NAME"), 4, name);
  return use;
}

class PathKinds : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/k40-kinds-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir = templ;
    fs::permissions(dir, fs::perms::all);  // an unprivileged child may write here too
    // A configuration file and its text, and a pager file that holds it, for every user.
    program_startvalues();
    initram();
    ASSERT_EQ(seq_save((dir / "CFG").c_str()), 1);
    rig::write_bytes(dir / "P", rig::read_bytes(dir / "CFG"));
    ASSERT_EQ(run_program(dir, "k40eedi-cfg export CFG -o T.toml", false).status, 0);
    for (const char* f : {"CFG", "P", "T.toml"}) fs::permissions(dir / f, fs::perms{0666});
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_P(PathKinds, RefusedWithAMessageAndNeverWaitedOn) {
  const Row& row = GetParam();
  const bool unpriv = row.kind == Kind::unreadable;
  make(row.kind, dir);
  const std::string name = name_of(row.kind);
  const std::string use = row.use;
  const Outcome r = use == f3   ? run_editor(dir, key::f3, name, unpriv)
                    : use == f4 ? run_editor(dir, key::f4, name, unpriv)
                                : run_program(dir, with_name(use, name), unpriv);
  SCOPED_TRACE(r.said);
  ASSERT_NE(r.status, -1) << "the program did not end (it waits on the name, or crashed)";
  EXPECT_EQ(r.status, row.ends.status);
  EXPECT_NE(r.said.find(row.ends.says.find("NAME") == std::string::npos
                            ? row.ends.says
                            : with_name(row.ends.says, name)),
            std::string::npos);
  if (row.ends.untouched)
    expect_untouched(row.kind, dir);
  else
    expect_made_through_link(dir);
  EXPECT_EQ(rig::read_bytes(dir / "P"), rig::read_bytes(dir / "CFG")) << "the pager is as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, PathKinds, ::testing::ValuesIn(rows), [](const auto& p) {
  std::string n = std::string(p.param.use) + "_" + kind_name(p.param.kind) + "_" +
                  std::to_string(p.index);
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
