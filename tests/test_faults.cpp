// The fault matrix: what the user sees when the hardware or the file system fails, one table for
// each. Every fault of the simulated pager (k40eedi-sim's --fault names) meets the editor's F1 and
// F2 and the array programmer's F1 and F2; a write shows "ok!" exactly when the pager holds what
// was sent. Every file fault meets F3 and F4; the file that was there stays as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/k40eedi.h"
#include "40VK/layout.h"
#include "AT24C02/at24c02.h"
#include "P5001EED/p5001eed.h"
#include "PCF5001/pcf5001.h"
#include "console/keys.h"
#include "console/platform.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/edit_script.h"
#include "tests/support/files.h"
#include "tests/support/invariants.h"
#include "tests/support/messages.h"
#include "tests/support/rig.h"
#include "tests/support/script.h"
#include "tests/support/state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer.h"

namespace {

namespace fs = std::filesystem;
using edit_test::menu_line;
using rig::Bytes;
using rig::Config;
using rig::ReadSide;

const std::uint16_t no_key = platform::ascii_key('n');

bool ends_in_ok(const std::string& message) {
  return message.size() >= 3 && message.compare(message.size() - 3, 3, "ok!") == 0;
}

// ---- the simulated pager's faults ----

enum Command { editor_write, editor_read, programmer_write, programmer_read, command_count };
const char* const command_names[command_count] = {"editor_F1", "editor_F2", "programmer_F1",
                                                  "programmer_F2"};

struct PagerFault {
  const char* name;                  // as --fault names it
  bool sim::Faults::*flag;           // null: a sound pager
  std::string shown[command_count];  // the message line after each command
};

// The message lines: e_ the editor's (from column 2), p_ the array programmer's (from column 16).
const std::string e_power = rig::shown(msg::no_power);
const std::string e_ok = rig::shown(msg::verifying, "ok!");
const std::string e_fail = rig::shown(msg::verifying, "fail!");
const std::string e_checksum = rig::shown(msg::checksum_error);
const char* const e_menu = menu_line.c_str();  // a read whose data pass every check
const char* const p_power = "No power supply error!";
const char* const p_ok = "Verifying...ok!";
const char* const p_fail = "Verifying...fail!";
// The decoder's protocol has no acknowledge: a read is "ok!" whatever the line gave.
const char* const p_read = "Read from PCF5001...ok!";
const char* const programmer_menu = "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT";

const PagerFault pager_faults[] = {
    // The message line after the editor's F1 and F2, and after the array programmer's F1 and F2.
    {"none", nullptr, {e_ok, e_menu, p_ok, p_read}},
    {"no-power", &sim::Faults::no_power, {e_power, e_power, p_power, p_power}},
    // The EEPROM's line reads as 0xFF bytes; the programmer never uses the EEPROM.
    {"no-eeprom", &sim::Faults::no_eeprom, {e_fail, e_checksum, p_ok, p_read}},
    // The decoder's line reads as 0 bits, so the fixed bits of array 3 are wrong.
    {"no-decoder", &sim::Faults::no_decoder, {e_fail, e_checksum, p_fail, p_read}},
    {"stuck-bits", &sim::Faults::stuck_bits, {e_fail, e_checksum, p_ok, p_read}},
    // Only a write meets the slow write cycle and the drop-out.
    {"slow-write", &sim::Faults::slow_write, {e_fail, e_menu, p_ok, p_read}},
    {"drop-out", &sim::Faults::drop_out, {e_fail, e_menu, p_ok, p_read}},
    // The adapter's SDA in reads high whatever the bus does: as no EEPROM.
    {"sda-open", &sim::Faults::sda_open, {e_fail, e_checksum, p_ok, p_read}},
};

// Counts the changes of the adapter lines.
struct LineChanges : sim::Watcher {
  int count = 0;
  void sample(std::uint64_t, std::uint8_t, std::uint8_t, std::uint8_t) override { ++count; }
};

bool same38(const std::uint8_t* a, const std::uint8_t* b) {
  return std::memcmp(a, b, layout::array_bits) == 0;
}

class PagerFaults : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  PagerFaults() {
    pager.load(sim::factory_content());
    pager.attach(r.adapter);
    sim::Faults faults;
    if (fault().flag != nullptr) faults.*fault().flag = true;
    pager.apply(faults);
    platform::install(&script, &r.adapter, &r.clock);
  }
  const PagerFault& fault() const { return pager_faults[std::get<0>(GetParam())]; }
  Command command() const { return static_cast<Command>(std::get<1>(GetParam())); }
  bool powerless() const { return fault().flag == &sim::Faults::no_power; }

  // Whether the pager holds what the write sent: the image and the arrays, or the arrays only.
  bool holds_sent(bool image) const {
    const sim::PagerMemory m = pager.memory();
    const bool image_held =
        std::memcmp(m.data() + layout::file_image, databufout, layout::image_size) == 0;
    return (!image || image_held) && same38(pager.decoder.array[0], warray1) &&
           same38(pager.decoder.array[1], warray2) && same38(pager.decoder.array[2], warray3);
  }

  rig::Rig r;
  rig::Script script;
  sim::Pager pager;
};

TEST_P(PagerFaults, OutcomeOnTheScreenAndInThePager) {
  const Command c = command();
  const bool editor = c == editor_write || c == editor_read;
  const bool write = c == editor_write || c == programmer_write;
  const sim::PagerMemory before = pager.memory();
  ReadSide read_side;
  std::uint8_t backup[layout::image_size];
  LineChanges changes;
  int changes_by_command = 0;
  std::string shown;
  bool holds = false;
  auto watch = [&] { r.adapter.watcher = &changes; };

  if (editor) {
    script.first([&] {
      // A configuration that differs from the pager's content in the image and in array 1.
      std::memcpy(hellomsg, "Fault matrix        ", sizeof hellomsg);
      std::memcpy(address[0].pn, "2004032", sizeof address[0].pn);
      rig::scribble_read_side();
      read_side = ReadSide::now();
      std::memset(tempdatabufin, 0xA5, sizeof tempdatabufin);
      std::memcpy(backup, tempdatabufin, sizeof backup);
    });
    script.then(watch).keys({c == editor_write ? key::f1 : key::f2});
  } else {
    // Every bit of array 1 set: arrays that differ from the pager's content in all three.
    script.keys(std::vector<std::uint16_t>(layout::array_bits, key::one));
    script.then(watch).keys({c == programmer_write ? key::f1 : key::f2});
  }
  script.then([&] {
    shown = editor ? rig::editor_message() : rig::programmer_message();
    holds = holds_sent(editor);
    changes_by_command = changes.count;
    changes.count = 0;
  });
  script.keys({no_key});  // whatever the key, it only returns to editing

  EXPECT_THROW(editor ? k40eedi() : p5001eedi(), platform::KeysExhausted);
  r.adapter.watcher = nullptr;

  EXPECT_EQ(shown, fault().shown[c]);
  if (write) {
    // An adapter that cannot read the bus fails a write the pager took: "ok!" is then only never
    // shown for a pager that does not hold what was sent.
    if (fault().flag == &sim::Faults::sda_open && editor)
      EXPECT_FALSE(ends_in_ok(shown));
    else
      EXPECT_EQ(ends_in_ok(shown), holds) << "\"ok!\" exactly when the pager holds what was sent";
  }
  if (c == editor_write || (editor && powerless())) {
    EXPECT_TRUE(ReadSide::now() == read_side) << "the read side is as it was";
  }
  if (!editor) {
    EXPECT_EQ(rig::programmer_fault(), "") << "the bits shown are those held";
  }
  if (c == programmer_read && !powerless()) {
    // The bits read are what the decoder's line gave: its arrays, or 0 bits without it.
    const bool answers = pager.decoder.present;
    const std::uint8_t* const read[3] = {rarray1, rarray2, rarray3};
    for (int n = 0; n < 3; ++n)
      EXPECT_EQ(rig::bits(read[n], layout::array_bits),
                answers ? rig::bits(pager.decoder.array[n], layout::array_bits)
                        : std::string(layout::array_bits, '0'))
          << "array " << n + 1;
  }
  if (powerless()) {
    EXPECT_EQ(pager.memory(), before) << "nothing is written without power";
    EXPECT_EQ(changes_by_command, 0) << "the command moves no adapter line";
    if (editor) {
      EXPECT_EQ(std::memcmp(tempdatabufin, backup, sizeof backup), 0) << "no backup is taken";
    }
  }
  EXPECT_EQ(work, workstate::choosing) << "the next key returns to editing";
  EXPECT_EQ(editor ? rig::editor_message() : rig::programmer_message(),
            editor ? menu_line : programmer_menu);
  EXPECT_EQ(changes.count, 0) << "the next key moves no adapter line";
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, PagerFaults,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(pager_faults))),
                       ::testing::Range(0, static_cast<int>(command_count))),
    [](const auto& p) {
      std::string n = std::string(pager_faults[std::get<0>(p.param)].name) + "_" +
                      command_names[std::get<1>(p.param)];
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(PagerFault, WithoutADecoderAWriteOfZeroBitsReadsBackAsSent) {
  // The decoder's line reads as 0 bits when nothing answers, and the protocol has no acknowledge:
  // the array programmer's verify cannot tell the write of nothing but 0 bits from no decoder.
  rig::Rig r;
  sim::Pager pager;
  pager.attach(r.adapter);
  pager.apply([] {
    sim::Faults f;
    f.no_decoder = true;
    return f;
  }());
  rig::Script script;
  platform::install(&script, &r.adapter, &r.clock);
  script.keys({key::f1}).then([] { EXPECT_EQ(rig::programmer_message(), p_ok); });
  EXPECT_THROW(p5001eedi(), platform::KeysExhausted);
  EXPECT_TRUE(script.done());
}

TEST(PagerFault, DropOutLeavesTheFirstTwelvePagesAndNothingAnswersAfterThem) {
  rig::Rig r;
  syncdelay = 2;  // the editor's default speed
  sim::Pager pager;
  sim::PagerMemory old{};
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = i < layout::file_array1 ? 0x11 : 0;
  pager.load(old);
  pager.attach(r.adapter);
  pager.apply([] {
    sim::Faults f;
    f.drop_out = true;
    return f;
  }());
  for (int i = 0; i < layout::image_size; ++i) databufout[i] = static_cast<std::uint8_t>(i);
  std::memset(warray1, 1, layout::array_bits);
  rig::send_to_pager();
  EXPECT_TRUE(pager.dropped_out());
  constexpr int written = static_cast<int>(sim::drop_out_pages) * 8;
  const sim::PagerMemory m = pager.memory();
  for (int i = 0; i < layout::image_size; ++i)
    ASSERT_EQ(m[static_cast<std::size_t>(i)], i < written ? i : 0x11) << "byte " << i;
  EXPECT_EQ(rig::bits(pager.decoder.array[0], layout::array_bits),
            std::string(layout::array_bits, '0'));
  rig::read_from_pager();
  EXPECT_EQ(Bytes(databufin, databufin + layout::image_size), Bytes(layout::image_size, 0xFF));
  EXPECT_EQ(rig::bits(rarray3, layout::array_bits), std::string(layout::array_bits, '0'));
}

// ---- file faults ----

using rig::read_bytes;
using rig::write_bytes;

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

// The configuration kept in the file before each case, and the one a save tries to write.
void old_configuration() { std::memcpy(hellomsg, "the old file        ", sizeof hellomsg); }
void new_configuration() { std::memcpy(hellomsg, "a new save          ", sizeof hellomsg); }

// What a save of `configure`'s configuration writes.
Bytes file_of(void (*configure)()) {
  rig::Rig r;
  initram();
  configure();
  deflt5001warray3();
  EXPECT_EQ(conv_databufout(), encode::ok);
  Bytes b(databufout, databufout + layout::image_size);
  for (const std::uint8_t* a : {warray1, warray2, warray3})
    b.insert(b.end(), a, a + layout::array_bits);
  return b;
}

// Where the fault strikes: run in a child process, so that a limit, a lost privilege or a hook
// ends with it.
enum class Strike { none, file_size_limit, unprivileged, vanish_on_second_open };

struct FileFault {
  const char* name;
  const char* file;  // the name typed, relative to the case's directory
  void (*setup)(const fs::path& dir);
  Strike strike;
  std::string save_shown;  // after F3 (and 'Y' to the overwrite question)
  std::string load_shown;  // after F4
};

const std::string save_error = rig::shown(msg::saving, "write file error!");
const std::string load_error = rig::shown(msg::loading, "load file error!");

void old_file(const fs::path& p) { write_bytes(p, file_of(old_configuration)); }

const FileFault file_faults[] = {
    // The file may not grow past the image and array 1: the save fails at array 2.
    {"full disk", "CFG", [](const fs::path& d) { old_file(d / "CFG"); }, Strike::file_size_limit,
     save_error, menu_line.c_str()},
    {"read-only folder", "RO/CFG",
     [](const fs::path& d) {
       fs::create_directory(d / "RO");
       old_file(d / "RO/CFG");
       fs::permissions(d / "RO/CFG", fs::perms{0666});
       fs::permissions(d / "RO", fs::perms{0555});
     },
     Strike::unprivileged, save_error, menu_line.c_str()},
    // The folder may be written, so only the file's own permission stops the save.
    {"read-only file", "CFG",
     [](const fs::path& d) {
       old_file(d / "CFG");
       fs::permissions(d / "CFG", fs::perms{0444});
     },
     Strike::unprivileged, save_error, menu_line.c_str()},
    {"a folder as the name", "CFG", [](const fs::path& d) { fs::create_directory(d / "CFG"); },
     Strike::none, save_error, load_error},
    // Another program removes the file after the first of the four opens of the load (or the
    // save's temporary file after the first of its four parts).
    {"a file that vanishes between two opens", "CFG",
     [](const fs::path& d) { old_file(d / "CFG"); }, Strike::vanish_on_second_open, save_error,
     load_error},
};

// The name whose second open finds it removed (the load's file, or the save's temporary file,
// whose name has the temporary mark), and the opens of it so far.
char vanishing[64];
int vanishing_opens = 0;
void remove_before_second_open(const char* name, const char*) {
  const bool is_it = vanishing[0] != '\0' ? std::strcmp(name, vanishing) == 0
                                          : std::strstr(name, ".tmp-k40-") != nullptr;
  if (is_it && ++vanishing_opens == 2) std::remove(name);
}

// What the child saw, sent back through a pipe.
struct Seen {
  char message[80] = {};
  bool old_taken = false;  // the configuration is the old file's
  bool unchanged = false;  // the configuration is as it was before the command
};

class FileFaults : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    fs::permissions(dir, fs::perms::all);  // an unprivileged child may write here too
    fault().setup(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "RO", fs::perms::all, ec);  // so that the folder can be removed
  }
  const FileFault& fault() const { return file_faults[std::get<0>(GetParam())]; }
  bool save() const { return std::get<1>(GetParam()); }

  // Runs the command in a child process inside `dir`, with the fault struck there.
  Seen run_in_child() {
    int out[2];
    if (pipe(out) != 0) ADD_FAILURE() << "no pipe";
    const pid_t child = fork();
    if (child == 0) {
      close(out[0]);
      const Seen seen = child_run();
      if (write(out[1], &seen, sizeof seen) != static_cast<ssize_t>(sizeof seen)) _exit(3);
      _exit(0);
    }
    close(out[1]);
    Seen seen;
    const bool got = read(out[0], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
    return seen;
  }

  Seen child_run() {
    Seen seen;
    if (chdir(dir.c_str()) != 0) _exit(4);
    switch (fault().strike) {
      case Strike::none:
        break;
      case Strike::file_size_limit: {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of ending us
        const rlimit limit{layout::file_array2, layout::file_array2};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(5);
        break;
      }
      case Strike::unprivileged:
        if (getuid() == 0) {
          const passwd* nobody = getpwnam("nobody");
          if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
              setuid(nobody->pw_uid) != 0)
            _exit(6);
        }
        break;
      case Strike::vanish_on_second_open:
        std::snprintf(vanishing, sizeof vanishing, "%s", save() ? "" : fault().file);
        platform::set_file_open_hook(remove_before_second_open);
        break;
    }
    rig::Rig r;
    rig::Script script;
    platform::install(&script, &r.adapter, &r.clock);
    Config before;
    script.first([&] {
      if (save()) new_configuration();
      before = Config::now();
    });
    script.keys({save() ? key::f3 : key::f4}).text(fault().file).keys({key::enter});
    auto record = [&] {
      std::snprintf(seen.message, sizeof seen.message, "%s", rig::editor_message().c_str());
      const Config now = Config::now();
      seen.unchanged = now == before;
      initram();
      old_configuration();
      seen.old_taken = Config::now() == now;
    };
    script.then([&] {
      if (work == workstate::command && commode == step::overwrite_answer)
        script.keys({key::yes}).then(record);
      else
        record();
    });
    try {
      k40eedi();
    } catch (const platform::KeysExhausted&) {
    }
    return seen;
  }

  rig::TempFolder scratch{"k40-faults"};
  const fs::path dir = scratch.path();
};

TEST_P(FileFaults, OutcomeOnTheScreenAndTheOldFileIntact) {
  if (fault().strike == Strike::unprivileged && getuid() == 0 && getpwnam("nobody") == nullptr)
    GTEST_SKIP() << "no user nobody to drop to";
  const fs::path file = dir / fault().file;
  const bool was_file = fs::is_regular_file(file);
  const Bytes old = was_file ? read_bytes(file) : Bytes{};
  const std::set<std::string> before = entries(dir);

  const Seen seen = run_in_child();

  EXPECT_EQ(std::string(seen.message), save() ? fault().save_shown : fault().load_shown);
  if (save()) {
    EXPECT_TRUE(seen.unchanged) << "a save changes no configuration";
    if (fault().strike != Strike::vanish_on_second_open || was_file) {
      EXPECT_EQ(entries(dir), before) << "the failed save leaves nothing behind";
      if (was_file) {
        EXPECT_EQ(read_bytes(file), old) << "the old file is intact";
      }
    }
  } else if (std::string(seen.message) == menu_line) {
    EXPECT_TRUE(seen.old_taken) << "the load takes the file's configuration";
  } else {
    EXPECT_TRUE(seen.unchanged) << "a failed load takes nothing into the configuration";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, FileFaults,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(file_faults))),
                       ::testing::Bool()),
    [](const auto& p) {
      std::string n = std::string(std::get<1>(p.param) ? "F3_" : "F4_") +
                      file_faults[std::get<0>(p.param)].name;
      for (char& ch : n)
        if (ch == ' ' || ch == '\'' || ch == '-') ch = '_';
      return n;
    });

}  // namespace
