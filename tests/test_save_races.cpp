// A save against another program working on the same folder at each of its steps: links planted
// where the save could write, files swapped between two steps, the saving program killed at each
// step, two saves of one file at once, and a second simulator on a pager file in use. The old
// file or the new one is always there whole, nothing outside the target is written, and a save
// that did not put its file in place never reports success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "app/program.h"
#include "console/safe_write.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/unprivileged.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::SaveStep;
using Bytes = std::vector<std::uint8_t>;
using rig::read_bytes;
using rig::write_bytes;

// The configuration a save writes, told apart by its hello message.
Bytes configuration(const char* hello) {
  program_startvalues();
  initram();
  std::memcpy(hellomsg, hello, sizeof hellomsg);
  seq_build();
  Bytes b(databufout, databufout + layout::image_size);
  for (const std::uint8_t* a : {warray1, warray2, warray3}) b.insert(b.end(), a, a + layout::array_bits);
  return b;
}

const Bytes& old_bytes() {
  static const Bytes b = configuration("the old file        ");
  return b;
}
const Bytes& new_bytes() {
  static const Bytes b = configuration("a new save          ");
  return b;
}
const Bytes victim(370, 0x5A);  // a file of the user's that no save names

int status_of(pid_t pid);

// Saves the new configuration as `name`; true when the save said it was saved.
bool save_new(const std::string& name) {
  configuration("a new save          ");
  return write_file(name.c_str());
}

// Runs `body` as the other user of a shared folder: a child that is not root when the suite runs
// as root. Returns whether the body succeeded (its exit status 0).
bool as_other_user(const std::function<bool()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged::nobody) != 0 ||
         ::setuid(unprivileged::nobody) != 0))
      ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the race points: what another program does at one step of the save ----

struct Race {
  const char* name;
  SaveStep step;
  int nth;  // the how-many-th time the step comes (a save writes its four parts)
  void (*act)(const char* temp, const char* target);
  bool saved;  // the save reports success
  bool new_in_place;  // the target holds the new file afterwards (else the old one, untouched)
};

fs::path victim_path() { return fs::absolute("VICTIM"); }

const Race races[] = {
    {"the temporary file swapped for a link between two parts", SaveStep::written, 1,
     [](const char* temp, const char*) {
       fs::rename(temp, std::string(temp) + ".moved");
       fs::create_symlink(victim_path(), temp);
     },
     false, false},
    {"the temporary file replaced by another file before the rename", SaveStep::before_rename, 1,
     [](const char* temp, const char*) {
       fs::remove(temp);
       write_bytes(temp, victim);
     },
     false, false},
    {"the target made a link to another file once the temporary file exists", SaveStep::created, 1,
     [](const char*, const char* target) {
       fs::remove(target);
       fs::create_symlink(victim_path(), target);
     },
     true, true},
    {"the target replaced right after the rename", SaveStep::after_rename, 1,
     [](const char*, const char* target) {
       fs::rename(target, std::string(target) + ".moved");
       write_bytes(target, victim);
     },
     false, false},
};

const Race* racing = nullptr;
int steps_seen = 0;
void race_hook(SaveStep step, const char* temp, const char* target) {
  if (racing != nullptr && step == racing->step && ++steps_seen == racing->nth) racing->act(temp, target);
}

class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/k40-races-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir = templ;
    fs::permissions(dir, fs::perms::all);
    old = fs::current_path();
    fs::current_path(dir);
    write_bytes("VICTIM", victim);
  }
  void TearDown() override {
    platform::set_save_step_hook(nullptr);
    racing = nullptr;
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir, old;
};

class SaveRaces : public InFolder, public ::testing::WithParamInterface<Race> {};

TEST_P(SaveRaces, NothingOutsideTheTargetIsWrittenAndAFailureIsReported) {
  const Race& race = GetParam();
  write_bytes("CFG", old_bytes());
  racing = &race;
  steps_seen = 0;
  platform::set_save_step_hook(race_hook);
  EXPECT_EQ(save_new("CFG"), race.saved);
  platform::set_save_step_hook(nullptr);
  EXPECT_EQ(read_bytes("VICTIM"), victim) << "the file a link pointed to is untouched";
  if (race.new_in_place) {
    EXPECT_EQ(read_bytes("CFG"), new_bytes());
  } else if (race.step != SaveStep::after_rename) {
    EXPECT_EQ(read_bytes("CFG"), old_bytes());
  }
  // Whatever the other program left, the next save works.
  EXPECT_TRUE(save_new("CFG"));
  EXPECT_EQ(read_bytes("CFG"), new_bytes());
  EXPECT_EQ(read_bytes("VICTIM"), victim);
}

INSTANTIATE_TEST_SUITE_P(Points, SaveRaces, ::testing::ValuesIn(races), [](const auto& p) {
  std::string n = p.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// A link planted at the name an earlier version used for its temporary file, and files an earlier
// save left behind: none is followed, opened or removed.
TEST_F(InFolder, PlantedAndLeftoverTemporaryFilesAreNeverUsed) {
  write_bytes("CFG", old_bytes());
  fs::create_symlink(victim_path(), "CFG.tmp-k40");
  write_bytes("CFG.tmp-k40-leftover", Bytes(100, 1));
  fs::create_directory("CFG.tmp-k40-folder");
  EXPECT_TRUE(save_new("CFG"));
  EXPECT_EQ(read_bytes("CFG"), new_bytes());
  EXPECT_EQ(read_bytes("VICTIM"), victim);
  EXPECT_TRUE(fs::is_symlink("CFG.tmp-k40"));
  EXPECT_EQ(read_bytes("CFG.tmp-k40-leftover"), Bytes(100, 1));
}

// The temporary files of saves of CFG: one a killed program left, one another program holds,
// one just made (not locked yet, as in the moment between a save's making and locking it), and
// one of another name. A later save removes only the first.
TEST_F(InFolder, ALaterSaveRemovesTheTemporaryFilesThatNoProcessHolds) {
  write_bytes("CFG", old_bytes());
  const std::time_t hour_ago = std::time(nullptr) - 3600;
  auto age = [&](const char* name) {
    const struct timespec times[2] = {{hour_ago, 0}, {hour_ago, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0) << name;
  };
  // A save killed after it made its file: nothing of the program's runs after the kill.
  std::fflush(nullptr);
  const pid_t killed = ::fork();
  if (killed == 0) {
    platform::SafeWrite w;
    if (!w.open("CFG")) ::_exit(1);
    std::fputs("half", w.stream());
    std::fflush(w.stream());
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().rfind("CFG.tmp-k40-", 0) == 0) left.push_back(e.path().filename());
  ASSERT_EQ(left.size(), 1u);
  age(left[0].c_str());
  // Held by another program, which keeps its lock until told to go.
  write_bytes("CFG.tmp-k40-heldbyoth1", Bytes(10, 2));
  age("CFG.tmp-k40-heldbyoth1");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(go[1]);
    const int fd = ::open("CFG.tmp-k40-heldbyoth1", O_RDWR);
    char c;
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::read(go[0], &c, 1) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::close(go[0]);
  // Wait until the holder has its lock.
  for (int i = 0; i < 500; ++i) {
    const int fd = ::open("CFG.tmp-k40-heldbyoth1", O_RDONLY);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    if (held) break;
    ::usleep(10000);
  }
  write_bytes("CFG.tmp-k40-justmade00", Bytes(10, 3));
  write_bytes("OUT.tmp-k40-othername0", Bytes(10, 4));
  age("OUT.tmp-k40-othername0");

  // While a save holds its temporary file, nobody else gets its lock.
  static bool locked_while_held;
  locked_while_held = false;
  platform::set_save_step_hook([](SaveStep step, const char* temp, const char*) {
    if (step != SaveStep::before_rename) return;
    const int fd = ::open(temp, O_RDONLY);
    locked_while_held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) ::close(fd);
  });
  EXPECT_TRUE(save_new("CFG"));
  EXPECT_TRUE(locked_while_held);
  EXPECT_EQ(read_bytes("CFG"), new_bytes());
  EXPECT_FALSE(fs::exists(left[0]));
  EXPECT_EQ(read_bytes("CFG.tmp-k40-heldbyoth1"), Bytes(10, 2));
  EXPECT_EQ(read_bytes("CFG.tmp-k40-justmade00"), Bytes(10, 3));
  EXPECT_EQ(read_bytes("OUT.tmp-k40-othername0"), Bytes(10, 4));
  ::close(go[1]);
  EXPECT_EQ(status_of(holder), 0);
}

// In a sticky world-writable folder (/tmp) another user may neither replace the save's temporary
// file nor have a link of theirs followed.
class SharedFolder : public InFolder {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's files need root to make";
    InFolder::SetUp();
    fs::permissions(dir, fs::perms{01777});
  }
};

TEST_F(SharedFolder, AnotherUsersLinkIsRefused) {
  ASSERT_TRUE(as_other_user([] { return ::symlink(victim_path().c_str(), "CFG") == 0; }));
  errno = 0;
  EXPECT_FALSE(save_new("CFG"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(read_bytes("VICTIM"), victim);
  EXPECT_TRUE(fs::is_symlink("CFG"));
  // The user's own link in the same folder is followed.
  fs::create_symlink(victim_path(), "MINE");
  EXPECT_TRUE(save_new("MINE"));
  EXPECT_EQ(read_bytes("VICTIM"), new_bytes());
  EXPECT_TRUE(fs::is_symlink("MINE"));
}

// Every program's outputs through another user's link in the shared folder: refused, the file it
// points to untouched.
TEST_F(SharedFolder, NoProgramWritesThroughAnotherUsersLink) {
  write_bytes("CFG", new_bytes());
  write_bytes("P", new_bytes());
  struct Case {
    const char* link;
    const char* program;
    const char* args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"T.vcd", "k40eedi-sim", "--fast --pager P --trace T.vcd --verify CFG", 2,
       "k40eedi-sim: cannot write the trace file T.vcd: it is a link of another user in a shared folder\n"},
      {"T.violations.txt", "k40eedi-sim", "--fast --pager P --trace T.vcd --verify CFG", 2,
       "cannot write the violations file 'T.violations.txt': it is a link of another user in a shared folder"},
      {"OUT", "k40eedi-sim", "--fast --pager P --read OUT --force", 2,
       "k40eedi-sim: cannot write OUT: it is a link of another user in a shared folder; nothing was read"},
      {"LP", "k40eedi-sim", "--fast --pager LP --verify CFG", 2,
       "cannot write the pager file 'LP': it is a link of another user in a shared folder"},
      {"OUT.toml", "k40eedi-cfg", "export CFG -o OUT.toml --force", 2,
       "k40eedi-cfg: cannot write OUT.toml: it is a link of another user in a shared folder; nothing written"},
      {"OUT.CFG", "k40eedi-cfg", "import --force CFG.toml OUT.CFG", 2,
       "k40eedi-cfg: cannot write OUT.CFG: it is a link of another user in a shared folder; nothing written"},
  };
  ASSERT_EQ(rig::run_program(dir, "k40eedi-cfg", "export CFG -o CFG.toml").status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string link = c.link;
    ASSERT_TRUE(as_other_user([link] { return ::symlink(victim_path().c_str(), link.c_str()) == 0; }));
    const rig::Outcome r = rig::run_program(dir, c.program, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes("VICTIM"), victim);
    fs::remove(c.link);
  }
}

bool other_user_swapped = true;
void swap_as_other_user(SaveStep step, const char* temp, const char*) {
  if (step != SaveStep::written) return;
  const std::string t = temp;
  if (as_other_user([t] {
        return ::rename(t.c_str(), (t + ".moved").c_str()) == 0 ||
               (::unlink(t.c_str()) == 0 && ::symlink(victim_path().c_str(), t.c_str()) == 0);
      }))
    other_user_swapped = true;
}

TEST_F(SharedFolder, AnotherUserCannotSwapTheTemporaryFileBetweenTwoParts) {
  write_bytes("CFG", old_bytes());
  ASSERT_EQ(::chown("CFG", unprivileged::nobody, unprivileged::nobody), 0);
  other_user_swapped = false;
  platform::set_save_step_hook(swap_as_other_user);
  EXPECT_TRUE(save_new("CFG"));
  platform::set_save_step_hook(nullptr);
  EXPECT_FALSE(other_user_swapped);
  EXPECT_EQ(read_bytes("CFG"), new_bytes());
  EXPECT_EQ(read_bytes("VICTIM"), victim);
  struct stat st {};
  ASSERT_EQ(::stat("CFG", &st), 0);
  EXPECT_EQ(st.st_uid, unprivileged::nobody) << "the new file takes the old one's owner at the end";
}

// ---- killed at each step ----

struct Kill {
  const char* name;
  SaveStep step;
  int nth;
};

const Kill kills[] = {
    {"after the temporary file is made", SaveStep::created, 1},
    {"after the image", SaveStep::written, 1},
    {"after the last array", SaveStep::written, 4},
    {"before the rename", SaveStep::before_rename, 1},
    {"after the rename", SaveStep::after_rename, 1},
};

const Kill* killing = nullptr;
void kill_hook(SaveStep step, const char*, const char*) {
  if (step == killing->step && ++steps_seen == killing->nth) ::kill(::getpid(), SIGKILL);
}

class KilledSave : public InFolder, public ::testing::WithParamInterface<Kill> {};

TEST_P(KilledSave, LeavesTheOldFileOrTheNewOneWholeAndALaterSaveWorks) {
  write_bytes("CFG", old_bytes());
  killing = &GetParam();
  steps_seen = 0;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    platform::set_save_step_hook(kill_hook);
    save_new("CFG");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
  const Bytes now = read_bytes("CFG");
  EXPECT_TRUE(now == old_bytes() || now == new_bytes()) << now.size() << " bytes";
  if (GetParam().step == SaveStep::after_rename) {
    EXPECT_EQ(now, new_bytes());
  }
  configuration("the old file        ");
  EXPECT_TRUE(write_file("CFG"));
  EXPECT_EQ(read_bytes("CFG"), old_bytes());
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledSave, ::testing::ValuesIn(kills), [](const auto& p) {
  std::string n = p.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// ---- two saves of one file at once ----

pid_t spawn(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  std::vector<std::string> w = words;
  for (std::string& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int status_of(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(InFolder, TwoImportsOfOneFileAtOnceLeaveExactlyOneOfTheirInputs) {
  const std::string cfg = K40_BINARY_DIR "/k40eedi-cfg";
  write_bytes("A.CFG", old_bytes());
  write_bytes("B.CFG", new_bytes());
  ASSERT_EQ(status_of(spawn({cfg, "export", "A.CFG", "-o", "A.toml"})), 0);
  ASSERT_EQ(status_of(spawn({cfg, "export", "B.CFG", "-o", "B.toml"})), 0);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const pid_t a = spawn({cfg, "import", "--force", "A.toml", "OUT"});
    const pid_t b = spawn({cfg, "import", "--force", "B.toml", "OUT"});
    const int sa = status_of(a), sb = status_of(b);
    const Bytes out = read_bytes("OUT");
    ASSERT_EQ(out.size(), 370u);
    ASSERT_TRUE(out == old_bytes() || out == new_bytes());
    // The save whose file is there put it there; it cannot have reported a failure.
    EXPECT_EQ(out == old_bytes() ? sa : sb, 0);
    EXPECT_TRUE(sa == 0 || sa == 2);
    EXPECT_TRUE(sb == 0 || sb == 2);
  }
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp-k40"), std::string::npos) << e.path();
}

// ---- the simulated pager's file ----

// A pager file given as a link keeps the link; the file it points to takes the run's memory.
TEST_F(InFolder, APagerFileGivenAsALinkStaysALink) {
  write_bytes("CFG", new_bytes());
  fs::create_directory("pagers");
  write_bytes("pagers/real.bin", old_bytes());
  fs::create_symlink("pagers/real.bin", "P");
  const rig::Outcome r = rig::run_program(dir, "k40eedi-sim", "--fast --pager P --write CFG");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink("P"));
  EXPECT_EQ(fs::read_symlink("P"), "pagers/real.bin");
  EXPECT_EQ(read_bytes("pagers/real.bin"), new_bytes());
}


TEST_F(InFolder, APagerFileInUseIsRefusedAndStaysLockedAcrossItsSave) {
  const sim::PagerMemory factory = sim::factory_content();
  sim::PagerMemory m{};
  bool created = false;
  sim::PagerFile first, second;
  ASSERT_EQ(first.open("P", factory, m, created), "");
  EXPECT_TRUE(created);
  EXPECT_NE(second.open("P", factory, m, created).find("is in use by another program"), std::string::npos);
  // The save replaces the file by a new one, which is locked before it takes the name.
  sim::PagerMemory changed = factory;
  changed[0] ^= 0xFF;
  ASSERT_EQ(first.save(changed), "");
  EXPECT_NE(second.open("P", factory, m, created).find("is in use by another program"), std::string::npos);
  first.close();
  ASSERT_EQ(second.open("P", factory, m, created), "");
  EXPECT_FALSE(created);
  EXPECT_EQ(m, changed);
}

// The pager file's save at the end of a run goes by name: when the name no longer holds the file
// the run locked, the file there is another program's, and it is not saved over.
TEST_F(InFolder, APagerFileReplacedDuringTheRunIsNotSavedOver) {
  struct Case {
    const char* name;
    std::function<void()> replace;
    const char* holds;  // the file whose content must stay as the other program left it
  };
  const Case cases[] = {
      {"replaced by a rename, as k40eedi-cfg set saves", [] {
         write_bytes("NEW", old_bytes());
         fs::rename("NEW", "P");
       }, "P"},
      {"swapped for a link to another file", [] {
         write_bytes("OTHER", old_bytes());
         fs::remove("P");
         fs::create_symlink("OTHER", "P");
       }, "OTHER"},
      {"removed and made anew", [] {
         fs::remove("P");
         write_bytes("P", old_bytes());
       }, "P"},
  };
  const sim::PagerMemory factory = sim::factory_content();
  sim::PagerMemory changed = factory;
  changed[0] ^= 0xFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"P", "OTHER"}) fs::remove(f);
    sim::PagerFile file;
    sim::PagerMemory m{};
    bool created = false;
    ASSERT_EQ(file.open("P", factory, m, created), "");
    c.replace();
    EXPECT_EQ(file.save(changed),
              "the pager file 'P' was replaced by another program during the run, so it is not saved over");
    EXPECT_TRUE(file.replaced());
    EXPECT_EQ(read_bytes(c.holds), old_bytes());
  }
  // Not replaced, the save goes on, and so does the next.
  for (const char* f : {"P", "OTHER"}) fs::remove(f);
  sim::PagerFile file;
  sim::PagerMemory m{};
  bool created = false;
  ASSERT_EQ(file.open("P", factory, m, created), "");
  ASSERT_EQ(file.save(changed), "");
  EXPECT_FALSE(file.replaced());
  ASSERT_EQ(file.save(factory), "");
  EXPECT_EQ(read_bytes("P"), Bytes(factory.begin(), factory.end()));
}

// A simulator writing CFG to the pager file P on the real clock, where a write lasts a second or
// more: started() returns once its first progress line says that it holds the file and writes.
class WritingSimulator {
 public:
  bool started() {
    const std::string simulator = K40_BINARY_DIR "/k40eedi-sim";
    int err[2];
    if (::pipe(err) != 0) return false;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err[1], 2);
      ::close(err[0]);
      ::execl(simulator.c_str(), simulator.c_str(), "--pager", "P", "--write", "CFG",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err[1]);
    err_ = err[0];
    char c;
    while (said_.find("write: image") == std::string::npos && ::read(err_, &c, 1) == 1) said_ += c;
    return said_.find("write: image") != std::string::npos;
  }
  // Its exit status, once it has ended; what it said is said() then.
  int ended() {
    char c;
    while (::read(err_, &c, 1) == 1) said_ += c;
    ::close(err_);
    return status_of(pid_);
  }
  const std::string& said() const { return said_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string said_;
};

// The same through the simulator: a run whose pager file is replaced while it writes ends with
// status 1 and says the run's memory of the pager is lost; the file stays the other program's.
TEST_F(InFolder, ASimulatorWhosePagerFileIsReplacedSaysItsMemoryIsLost) {
  write_bytes("CFG", new_bytes());
  WritingSimulator run;
  ASSERT_TRUE(run.started()) << run.said();
  write_bytes("NEW", old_bytes());
  fs::rename("NEW", "P");
  EXPECT_EQ(run.ended(), 1) << run.said();
  EXPECT_NE(run.said().find("k40eedi-sim: the pager file 'P' was replaced by another program during "
                            "the run, so it is not saved over; the pager's memory of this run is lost.\n"),
            std::string::npos)
      << run.said();
  EXPECT_EQ(read_bytes("P"), old_bytes());
}

TEST_F(InFolder, ASecondSimulatorOnAPagerInUseIsRefusedAtStart) {
  write_bytes("CFG", new_bytes());
  WritingSimulator first;
  ASSERT_TRUE(first.started()) << first.said();
  const rig::Outcome second = rig::run_program(dir, "k40eedi-sim", "--fast --pager P --write CFG");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "k40eedi-sim: the pager file 'P' is in use by another program (a k40eedi-sim "
                        "on the same pager); wait until it ends, or give another file\n");
  EXPECT_EQ(first.ended(), 0) << first.said();
  EXPECT_EQ(read_bytes("P"), new_bytes());
}

}  // namespace
