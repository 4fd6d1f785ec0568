// The configuration file: the three file routines on real files, the entry of the file name, and
// the save and load commands driven through the whole editor in a temporary directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/k40eedi.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "tests/support/edit_script.h"
#include "tests/support/files.h"
#include "tests/support/state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using edit_test::ch;
using edit_test::menu_line;
using edit_test::message_attr;
using rig::Bytes;
using rig::Config;
using rig::ReadSide;
using rig::scribble_read_side;

constexpr std::uint8_t name_attr = 0x0E;  // colour 3
// Both prompts are padded to 33 characters, so the name field starts at column 36 whichever
// command opened it; the cursor checks below rely on that.
const char* const save_prompt = " Save config. to file.  Filename:";
const char* const load_prompt = " Load file to config.   Filename:";

// Runs the test inside a fresh directory of its own, since typed names are relative to the
// current directory.
struct InTempDir : rig::InTempFolder {
  InTempDir() : rig::InTempFolder("k40-file-test") {}
};

using rig::read_bytes;
using rig::write_bytes;

// Returns bare entry names, not paths, and does not descend into folders. A set makes the
// comparison independent of the order in which the directory is read, and a file left over by a
// save shows up as an extra name.
std::set<std::string> directory() {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
  return names;
}

// Byte i is i * 13 + seed, cut to eight bits: with seed 4, index 20 gives 264, stored as 8. As 13
// is odd, 256 consecutive bytes all differ, so a shifted or shortened copy cannot pass for the
// right one. From index 256 on the sequence repeats.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return b;
}

// ---- the file routines ----

class FileRoutines : public rig::RigTest {
 protected:
  InTempDir tmp;
};

TEST_F(FileRoutines, SavefileWritesItsCountWithZeroFor256AndAppendsWithAb) {
  const Bytes image = pattern(256, 1), array = pattern(38, 2);
  // The count 0 asks for 256 bytes, so the whole image is expected back from the file.
  ASSERT_EQ(savefile("F", image.data(), "wb", 0), 1);
  EXPECT_EQ(read_bytes("F"), image);
  // Appending keeps the image in front: the file must now hold 256 + 38 = 294 bytes.
  ASSERT_EQ(savefile("F", array.data(), "ab", 38), 1);
  Bytes both = image;
  both.insert(both.end(), array.begin(), array.end());
  EXPECT_EQ(read_bytes("F"), both);
  ASSERT_EQ(savefile("F", array.data(), "wb", 38), 1);  // "wb" starts the file again
  EXPECT_EQ(read_bytes("F"), array);
}

TEST_F(FileRoutines, SavefileReportsAFileItCannotOpenOrWrite) {
  const Bytes image = pattern(256, 3);
  fs::create_directory("DIR");
  // Three ways for the open to fail: the name is a folder, its folder does not exist, and the name
  // is empty. They come before the skip below, so they are checked even on a system without
  // /dev/full.
  EXPECT_EQ(savefile("DIR", image.data(), "wb", 0), 0);
  EXPECT_EQ(savefile("NODIR/F", image.data(), "wb", 0), 0);
  EXPECT_EQ(savefile("", image.data(), "wb", 0), 0);
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
  // A full disk: every byte goes into the stream's buffer, the write fails when it is flushed.
  EXPECT_EQ(savefile("/dev/full", image.data(), "wb", 0), 0);
  // Thirty-eight bytes fit in the buffer even more easily than 256, so here too the failure can be
  // seen only if the result of the flush or close is taken into account.
  EXPECT_EQ(savefile("/dev/full", image.data(), "ab", 38), 0);
}

TEST_F(FileRoutines, LoadfileReadsFromItsOffsetAndGivesFFPastTheEnd) {
  const Bytes file = pattern(270, 4);
  write_bytes("F", file);
  std::uint8_t buf[256];
  ASSERT_EQ(loadfile("F", buf, 0, 256), 1);
  EXPECT_EQ(Bytes(buf, buf + 256), Bytes(file.begin(), file.begin() + 256));
  std::uint8_t arr[38];
  // The file has 270 bytes, so from offset 256 only 14 remain; the other 38 - 14 = 24 bytes must
  // be filled with 0xFF and the call still succeeds. Because the pattern repeats after 256 bytes,
  // it is the fill starting exactly at index 14 that proves the offset was used.
  ASSERT_EQ(loadfile("F", arr, 256, 38), 1);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(arr[i], file[static_cast<std::size_t>(256 + i)]) << i;
  for (int i = 14; i < 38; ++i) EXPECT_EQ(arr[i], 0xFF) << i;
  // An offset wholly beyond the end is no error either: the result is 1 and every byte is 0xFF.
  // The editor's test with a file of the image only depends on this rule.
  ASSERT_EQ(loadfile("F", arr, 1000, 38), 1);
  for (int i = 0; i < 38; ++i) EXPECT_EQ(arr[i], 0xFF) << i;
}

TEST_F(FileRoutines, LoadfileReportsAFileItCannotOpenOrRead) {
  fs::create_directory("DIR");
  std::uint8_t buf[38];
  // The fill differs from 0xFF, so a buffer left alone can be told from one filled as if the file
  // had ended. On Linux a folder can be opened for reading and fails only at the read, so that
  // case covers an error after a successful open.
  std::memset(buf, 0x5A, sizeof buf);
  for (const char* name : {"MISSING", "DIR", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loadfile(name, buf, 0, 38), 0);
    for (std::uint8_t b : buf) ASSERT_EQ(b, 0x5A);  // nothing turns into data
  }
}

// "Exists" is an entry in the folder, of any kind and whatever its permissions: the overwrite
// question and the refusals without --force all rest on it, and it never opens the name.
TEST_F(FileRoutines, FileexistAnswersForEveryEntryWithoutOpeningIt) {
  write_bytes("EMPTY", {});
  write_bytes("F", pattern(3, 5));
  write_bytes("UNREADABLE", pattern(3, 6));
  fs::permissions("UNREADABLE", fs::perms::none);
  fs::create_directory("DIR");
  // The link's target does not exist, so a check that followed the link would answer 0. The entry
  // itself is there, and that is what counts.
  fs::create_symlink("NOWHERE", "DANGLING");
  ASSERT_EQ(::mkfifo("FIFO", 0600), 0);  // opened, it would wait for a writer
  for (const char* name : {"F", "EMPTY", "UNREADABLE", "DIR", "DANGLING", "FIFO"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fileexist(name), 1);
  }
  EXPECT_EQ(fileexist("MISSING"), 0);
  EXPECT_EQ(fileexist(""), 0);
}

// ---- the editor: name entry, save, load ----

// A configuration that differs from the defaults in several places.
void change_configuration() {
  // Each length includes the terminating zero: 20 characters and the zero make 21 here, and
  // likewise 4 + 1, 7 + 1 and 9 + 1 below. A changed text needs its length changed with it.
  std::memcpy(hellomsg, "kept in a file 12345", 21);
  std::memcpy(msgtonea, "A1B2", 5);
  std::memcpy(address[2].pn, "0000008", 8);
  std::memcpy(pubbox[4].title, "Folder  X", 10);
}

class FileCommands : public edit_test::EditorTest {
 protected:
  // The bytes the save wrote: the image and the three arrays as the save built them.
  static Bytes built() {
    Bytes b(databufout, databufout + 256);
    for (const std::uint8_t* a : {warray1, warray2, warray3}) b.insert(b.end(), a, a + 38);
    return b;
  }
  // Saves the current configuration to `name` through the editor and keeps what was saved.
  void save_as(const std::string& name) {
    script.keys({key::f3}).text(name).keys({key::enter}).then([this] {
      ASSERT_EQ(message(), " Saving to file... ok!");
      saved_ = built();
    });
    script.keys({key::space});
  }
  // Changes the configuration first, keeps it in `config` and saves it as `name`.
  void save_changed_as(const std::string& name, Config& config) {
    script.first([&config] {
      change_configuration();
      config = Config::now();
    });
    save_as(name);
  }

  InTempDir tmp;
  Bytes saved_;
};

TEST_F(FileCommands, TypedCharactersRightArrowAndTheCursor) {
  script.keys({key::f3}).then([this] {
    EXPECT_EQ(message(), save_prompt);
    EXPECT_EQ(cursor_column(), 36);
    EXPECT_EQ(cursor_row(), 24);
  });
  script.text("AB").keys({key::right}).text("C").then([this] {
    // The right arrow moves on without storing, which leaves a zero at index 2. Comparing all 43
    // bytes also shows that the rest of the buffer is zero. Four positions were passed, so
    // filedigit is 4 and the cursor stands at 36 + 4 = 40.
    const char want[43] = {'A', 'B', 0, 'C'};
    EXPECT_EQ(std::memcmp(filename, want, 43), 0);
    EXPECT_EQ(filedigit, 4);
    EXPECT_EQ(rig.text(36, 24, 4), "AB C");
    EXPECT_EQ(rig.cell(36, 24).attr, name_attr);
    EXPECT_EQ(rig.cell(39, 24).attr, name_attr);
    EXPECT_EQ(cursor_column(), 40);
  });
  script.keys({key::enter}).then([this] {
    EXPECT_EQ(message(), " Saving to file... ok!");
    // The name is used as a C string, so it ends at the skipped position: the file is "AB" and the
    // C after the gap plays no part.
    EXPECT_EQ(directory(), std::set<std::string>{"AB"});
  });
  run();
}

TEST_F(FileCommands, FortyTwoCharactersWrapToTheFirstPosition) {
  const std::string name42 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.+=#";
  ASSERT_EQ(name42.size(), 42u);
  // The 42 positions are indexes 0 to 41 at columns 36 to 77. The last character fills index 41,
  // and the position then wraps to 0 instead of moving on to index 42.
  script.keys({key::f4}).text(name42).then([&, this] {
    EXPECT_EQ(filedigit, 0);
    EXPECT_EQ(cursor_column(), 36);
    EXPECT_EQ(rig.text(36, 24, 42), name42);
  });
  // One more character replaces the first and leaves the others. Index 42 must stay zero, since it
  // ends the string when all 42 positions are used.
  script.text("!").then([this] {
    EXPECT_EQ(filename[0], '!');
    EXPECT_EQ(filename[41], '#');
    EXPECT_EQ(filename[42], 0);
    EXPECT_EQ(filedigit, 1);
    EXPECT_EQ(cursor_column(), 37);
  });
  run();
}

TEST_F(FileCommands, LeftAndBackspaceAtTheStartGoToTheLastPosition) {
  for (std::uint16_t back : {key::left, key::backspace}) {
    // Moving back from index 0 wraps to index 41, at column 36 + 41 = 77, and the right arrow
    // below wraps the other way.
    script.keys({key::f3, back}).then([this] {
      EXPECT_EQ(filedigit, 41);
      EXPECT_EQ(cursor_column(), 77);
    });
    script.keys({key::right}).then([this] {
      EXPECT_EQ(filedigit, 0);
      EXPECT_EQ(cursor_column(), 36);
    });
    // The character advances the position to 1 and the key takes it back to 0, so the X is now
    // under the cursor.
    script.text("X").keys({back}).then([this] {
      EXPECT_EQ(filename[0], 'X');  // moving back erases nothing
      EXPECT_EQ(filedigit, 0);
      EXPECT_EQ(cursor_column(), 36);
    });
    // Leaves the name entry, so that the second round opens it afresh with the position at the
    // start again.
    script.keys({key::esc});
  }
  run();
}

TEST_F(FileCommands, LettersArriveInUpperCaseAndOnlyPrintableKeysAreStored) {
  // Ctrl-Backspace (0x7F), Ctrl-_ (0x1F), Tab and a cursor key store nothing; a space does.
  script.keys({key::f3}).text("cfg").keys({0x0E7F, 0x0C1F, 0x0F09, key::up, key::space});
  script.text("1").then([] {
    // The space is a stored character and counts as a position, unlike the four keys before it:
    // three letters, the space and the digit bring filedigit to 5.
    const char want[43] = {'C', 'F', 'G', ' ', '1'};
    EXPECT_EQ(std::memcmp(filename, want, 43), 0);
    EXPECT_EQ(filedigit, 5);
  });
  run_from(field::hello_message);  // the hello message keeps lower case only while it is being edited
}

TEST_F(FileCommands, EscDuringTheNameAbandonsTheSaveOrTheLoad) {
  ReadSide before;
  script.first([&] {
    // Puts recognisable content into the read side first, so that a load which touched it before
    // Esc would show as a difference from `before`.
    scribble_read_side();
    before = ReadSide::now();
  });
  for (std::uint16_t command : {key::f3, key::f4}) {
    script.keys({command}).text("CFG").keys({key::esc}).then([&, this] {
      EXPECT_EQ(work, 0);
      EXPECT_EQ(message(), menu_line);
      EXPECT_EQ(cursor_column(), 23);  // back on the hello message
      EXPECT_EQ(cursor_row(), 4);
      EXPECT_TRUE(directory().empty());
      EXPECT_TRUE(ReadSide::now() == before);
    });
  }
  run_from(field::hello_message);
}

TEST_F(FileCommands, SaveWritesTheImageAndTheThreeArraysIn370Bytes) {
  script.first(change_configuration);
  script.keys({key::f3}).text("CFG").keys({key::enter}).then([this] {
    EXPECT_EQ(message(), " Saving to file... ok!");
    EXPECT_EQ(rig.cell(21, 24).attr, message_attr);
    EXPECT_EQ(commode, step::back_to_fields);
    // The size is 256 + 3 * 38 = 370. The image's checksum is its last byte, index 255, and is
    // worked out again here from the bytes on disk, not from the buffer.
    const Bytes file = read_bytes("CFG");
    ASSERT_EQ(file.size(), 370u);
    EXPECT_EQ(file, built());
    EXPECT_EQ(file[255], checksum254(file.data()));
    EXPECT_EQ(directory(), std::set<std::string>{"CFG"});  // nothing else left behind
  });
  script.keys({key::space}).then([this] {
    EXPECT_EQ(work, 0);
    EXPECT_EQ(message(), menu_line);
  });
  run();
}

TEST_F(FileCommands, AnExistingFileIsOverwrittenOnlyOnYes) {
  // The old file is longer than the 370 bytes of a save, so overwriting without cutting it short
  // would leave 130 bytes of Z at the end and fail the comparison.
  const Bytes old(500, 'Z');
  write_bytes("CFG", old);
  script.keys({key::f3}).text("CFG").keys({key::enter}).then([this] {
    EXPECT_EQ(message(), " File exist! Overwrite? (Y/N)");
    EXPECT_EQ(commode, step::overwrite_answer);
  });
  script.keys({ch('n')}).then([&, this] {
    EXPECT_EQ(work, 0);
    EXPECT_EQ(message(), menu_line);
    EXPECT_EQ(read_bytes("CFG"), old);
  });
  // The refusal ended the whole command, so the name has to be typed again before the question can
  // be answered with yes.
  script.keys({key::f3}).text("CFG").keys({key::enter, ch('y')}).then([this] {
    EXPECT_EQ(message(), " Saving to file... ok!");
    EXPECT_EQ(read_bytes("CFG"), built());
    EXPECT_EQ(directory(), std::set<std::string>{"CFG"});
  });
  run();
}

TEST_F(FileCommands, ASaveThatCannotBeMadeSaysSoAndLeavesNothingBehind) {
  for (const std::string name : {"", "NODIR/CFG"}) {
    // The name is captured by value: the lambda runs inside run(), after the loop variable is
    // gone. The second name shows that a missing folder is reported and not created.
    script.keys({key::f3}).text(name).keys({key::enter}).then([name, this] {
      SCOPED_TRACE(name);
      EXPECT_EQ(message(), " Saving to file... write file error!");
      EXPECT_EQ(rig.cell(21, 24).attr, message_attr);
      EXPECT_EQ(commode, step::back_to_fields);
      EXPECT_TRUE(directory().empty());
    });
    script.keys({key::space}).then([this] { EXPECT_EQ(message(), menu_line); });
  }
  run();
}

// A save over a file keeps what the user set on it: its permission bits, and for a symbolic link
// the link itself, with the file it points to replaced.
TEST_F(FileCommands, ASaveOverAFileKeepsItsPermissions) {
  unprivileged::run([this] {
    // This folder is the current one until the lambda ends, so playing the script and checking the
    // directory must both happen inside it.
    InTempDir own;
    // The modes are 0600 and 0741. The execute bits of the second cannot come from an ordinary
    // file creation, which starts from 0666 less the umask, so they must have been carried over
    // from the old file.
    const fs::perms modes[] = {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec};
    int n = 0;
    for (const fs::perms mode : modes) {
      const std::string name = "CFG" + std::to_string(n++);
      write_bytes(name, pattern(370, 11));
      fs::permissions(name, mode);
      // Name and mode are copied into the lambda, as both belong to a loop pass that is over when
      // the script plays.
      script.keys({key::f3}).text(name).keys({key::enter, ch('y')}).then([=, this] {
        SCOPED_TRACE(name);
        EXPECT_EQ(message(), " Saving to file... ok!");
        EXPECT_EQ(read_bytes(name), built());
        EXPECT_EQ(fs::status(name).permissions(), mode);
      });
      script.keys({key::space});
    }
    run();
    EXPECT_EQ(directory(), (std::set<std::string>{"CFG0", "CFG1"}));
  });
}

TEST_F(FileCommands, ASaveAsRootKeepsTheFilesOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process may give a file away";
  write_bytes("CFG", pattern(370, 12));
  // The test runs as root, so a replacement file would belong to root unless the save gave it the
  // old file's owner and group. A file merely created anew therefore fails the checks below.
  ASSERT_EQ(::chown("CFG", unprivileged::nobody, unprivileged::nobody), 0);
  script.keys({key::f3}).text("CFG").keys({key::enter, ch('y')}).then([this] {
    EXPECT_EQ(message(), " Saving to file... ok!");
    struct stat st {};
    ASSERT_EQ(::stat("CFG", &st), 0);
    EXPECT_EQ(st.st_uid, unprivileged::nobody);
    EXPECT_EQ(st.st_gid, unprivileged::nobody);
  });
  run();
}

TEST_F(FileCommands, ASaveThroughASymbolicLinkReplacesTheFileItPointsTo) {
  struct Case {
    const char* name;
    const char* link;    // the name typed, a link
    const char* points;  // what the link holds
    const char* target;  // the file that must receive the save, from here
    bool exists;         // the link is there, so the overwrite question comes
  };
  // A relative link is resolved from the folder that holds it: SUB/LINK2 leads through SUB/../data
  // to data/two.cfg, not to a place above the current folder. LINK3 goes through LINK1, so the
  // first case must stay for the third to work.
  const Case cases[] = {
      {"link to a file in another folder", "LINK1", "data/one.cfg", "data/one.cfg", true},
      {"relative link inside a folder", "SUB/LINK2", "../data/two.cfg", "data/two.cfg", true},
      {"link to a link", "LINK3", "LINK1", "data/one.cfg", true},
      {"link to a file not yet made", "LINK4", "data/new.cfg", "data/new.cfg", true},
  };
  fs::create_directory("data");
  fs::create_directory("SUB");
  write_bytes("data/one.cfg", pattern(370, 13));
  write_bytes("data/two.cfg", pattern(370, 14));
  for (const Case& c : cases) {
    fs::create_symlink(c.points, c.link);
    script.keys({key::f3}).text(c.link).keys({key::enter});
    // The question comes for LINK4 as well, although its target does not exist yet: the link is an
    // entry in the folder, and that is what fileexist reports.
    if (c.exists) script.keys({ch('y')});
    // Holding `c` by reference is fine here because the array outlives run().
    script.then([&c, this] {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(message(), " Saving to file... ok!");
      EXPECT_TRUE(fs::is_symlink(c.link));
      EXPECT_EQ(fs::read_symlink(c.link), c.points);
      EXPECT_EQ(read_bytes(c.target), built());
      // All three folders are searched, since a temporary file could be left beside the link as
      // well as beside its target.
      for (const char* folder : {".", "data", "SUB"})
        for (const auto& e : fs::directory_iterator(folder))
          EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    });
    script.keys({key::space});
  }
  run();
}

TEST_F(FileCommands, ASavedFileLoadsBackIntoTheConfiguration) {
  Config saved;
  save_changed_as("CFG", saved);
  // Puts the defaults back between save and load, so that equality with `saved` can come only from
  // the file.
  script.then([] { initram(); });
  script.keys({key::f4}).then([this] { EXPECT_EQ(message(), load_prompt); });
  script.text("CFG").keys({key::enter}).then([&, this] {
    EXPECT_EQ(work, 0);
    EXPECT_EQ(message(), menu_line);
    EXPECT_TRUE(Config::now() == saved);
    EXPECT_EQ(rig.text(49, 5, 7), "0000008");  // page 1 shows the loaded address 3
    const ReadSide r = ReadSide::now();
    EXPECT_EQ(r.image, Bytes(saved_.begin(), saved_.begin() + 256));
    // The third array starts at 256 + 2 * 38 = 332 and runs to the end of the 370 bytes.
    EXPECT_EQ(r.a3, Bytes(saved_.begin() + 332, saved_.end()));
  });
  run();
}

TEST_F(FileCommands, BytesAfterThe370AreNeverRead) {
  Config saved;
  save_changed_as("CFG", saved);
  script.then([] {
    Bytes longer = read_bytes("CFG");
    // Keeps the 370 saved bytes and adds 230 zeros. The load must give the same configuration
    // without a checksum question.
    longer.resize(600, 0x00);
    write_bytes("CFG", longer);
    initram();
  });
  script.keys({key::f4}).text("CFG").keys({key::enter}).then([&, this] {
    EXPECT_EQ(message(), menu_line);
    EXPECT_TRUE(Config::now() == saved);
  });
  run();
}

TEST_F(FileCommands, AFileOfTheImageOnlyGivesTheChecksumQuestion) {
  ReadSide before;
  Config config;
  save_as("CFG");
  script.then([&] {
    Bytes image = read_bytes("CFG");
    // Cuts off the arrays, which start at offsets 256, 294 and 332. Each now lies past the end, so
    // loadfile succeeds with 0xFF and the load goes on to the checksum test instead of reporting a
    // file error. The image is as it was saved, so the arrays cause the question.
    image.resize(256);
    write_bytes("CFG", image);
    scribble_read_side();
    before = ReadSide::now();
    config = Config::now();
  });
  script.keys({key::f4}).text("CFG").keys({key::enter}).then([this] {
    EXPECT_EQ(message(), " Checksum error! Continue? (Y/N)");
    EXPECT_EQ(commode, step::take_data);
    for (const std::uint8_t* a : {rarray1, rarray2}) EXPECT_EQ(Bytes(a, a + 38), Bytes(38, 0xFF));
  });
  // By now the read arrays hold the 0xFF bytes seen above, so answering no must put the earlier
  // read side back, not just leave the configuration alone.
  script.keys({ch('n')}).then([&, this] {
    EXPECT_EQ(work, 0);
    EXPECT_EQ(message(), menu_line);
    EXPECT_TRUE(ReadSide::now() == before);
    EXPECT_TRUE(Config::now() == config);
  });
  run();
}

TEST_F(FileCommands, ADamagedFileIsTakenCorrectedOnYes) {
  save_as("CFG");
  script.then([] {
    Bytes file = read_bytes("CFG");
    // The hello message starts at 0x30 in the image, so this is byte 0x32, where the default text
    // has its first dash. After yes, that one character comes out as a question mark and the rest
    // of the message is kept.
    file[0x30 + 2] = 0x01;  // the third hello character, not printable; the checksum is stale
    write_bytes("CFG", file);
  });
  script.keys({key::f4}).text("CFG").keys({key::enter}).then([this] {
    EXPECT_EQ(message(), " Checksum error! Continue? (Y/N)");
  });
  script.keys({ch('y')}).then([this] {
    EXPECT_EQ(message(), menu_line);
    EXPECT_EQ(std::string(hellomsg), "  ? KAV ORBA40TX -  ");
  });
  run();
}

TEST_F(FileCommands, ALoadThatCannotOpenItsFileTakesNothing) {
  ReadSide before;
  Config config;
  script.first([&] {
    scribble_read_side();
    // Moves the configuration away from the defaults, so that a failed load which reset it would
    // be noticed too.
    change_configuration();
    before = ReadSide::now();
    config = Config::now();
  });
  for (const std::string name : {"", "MISSING"}) {
    // `before` and `config` are captured by reference because first() fills them only when the
    // script plays; copies taken here would still be empty.
    script.keys({key::f4}).text(name).keys({key::enter}).then([&before, &config, name, this] {
      SCOPED_TRACE(name);
      EXPECT_EQ(message(), " Loading file... load file error!");
      EXPECT_EQ(rig.cell(18, 24).attr, message_attr);
      EXPECT_EQ(commode, step::back_to_fields);
      EXPECT_TRUE(ReadSide::now() == before);
      EXPECT_TRUE(Config::now() == config);
    });
    script.keys({key::space}).then([this] {
      EXPECT_EQ(work, 0);
      EXPECT_EQ(message(), menu_line);
    });
  }
  run();
}

// ---- names typed in upper case, files named in any case ----

// A configuration file whose hello message tells it apart (20 characters).
void save_config_named(const std::string& name, const char* hello) {
  initram();
  std::memcpy(hellomsg, hello, 21);
  // A bare name has no parent folder, and an empty path is nothing that could be created.
  if (const fs::path folder = fs::path(name).parent_path(); !folder.empty())
    fs::create_directories(folder);
  ASSERT_EQ(seq_save(name.c_str()), 1) << name;
}

// Changes only ASCII letters, whatever the locale: 'c' (0x63) becomes 'C' (0x43), while digits,
// dots and slashes stay.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return s;
}

TEST_F(FileCommands, ALoadFindsTheTypedNameWhateverTheCaseOnDisk) {
  const char* const a = "file A              ";
  const char* const b = "file B              ";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, const char*>> files;  // in the case's own folder
    std::string typed;                                       // from that folder
    const char* loads;  // the hello message loaded; null when the load fails
  };
  // An exact match wins over the others. Without one, a single entry differing only in case is
  // used, and two or more make the load fail instead of choosing one. The same holds for each
  // folder on the path.
  const std::vector<Case> cases = {
      {"the name as typed comes first", {{"CFG", a}, {"cfg", b}}, "CFG", a},
      {"the one entry that matches", {{"cfg", a}}, "CFG", a},
      {"several entries match: none is used", {{"cfg", a}, {"Cfg", b}}, "CFG", nullptr},
      {"a path through lower-case folders", {{"pagers/site1/p1.cfg", a}}, "PAGERS/SITE1/P1.CFG", a},
      {"folders in mixed case", {{"Pagers/site1/P1.cfg", a}}, "PAGERS/SITE1/P1.CFG", a},
      {"several folders match", {{"pagers/p1.cfg", a}, {"Pagers/p1.cfg", b}}, "PAGERS/P1.CFG",
       nullptr},
      {"no entry matches", {{"p1.cfg", a}}, "P2.CFG", nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A folder for each case, C0, C1 and so on, keeps the files of one case from matching the name
    // typed in another.
    const std::string folder = "C" + std::to_string(n++);
    script.then([&c, folder] {
      for (const auto& [file, hello] : c.files) save_config_named(folder + "/" + file, hello);
      initram();
    });
    script.keys({key::f4}).text(folder + "/" + c.typed).keys({key::enter}).then([&c, this] {
      SCOPED_TRACE(c.name);
      if (c.loads != nullptr) {
        EXPECT_EQ(message(), menu_line);
        EXPECT_STREQ(hellomsg, c.loads);
      } else {
        EXPECT_EQ(message(), " Loading file... load file error!");
        EXPECT_STREQ(hellomsg, "  - KAV ORBA40TX -  ");  // the defaults stay
      }
    });
    script.keys({key::space});
  }
  // A whole path typed in upper case, from the root folder down.
  const std::string typed = upper(fs::current_path().string()) + "/P1.CFG";
  // The name field has 42 positions; a longer path would wrap and overwrite its own beginning.
  ASSERT_LE(typed.size(), 42u);
  script.then([a] {
    save_config_named("p1.cfg", a);
    initram();
  });
  script.keys({key::f4}).text(typed).keys({key::enter}).then([&, this] {
    EXPECT_EQ(message(), menu_line);
    EXPECT_STREQ(hellomsg, a);
  });
  run();
}

TEST_F(FileCommands, ASaveFindsItsFoldersAndTheFileToOverwriteWhateverTheirCase) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // files (370 bytes of a pattern) and, ending in '/', folders
    std::string typed;
    bool asks;            // the overwrite question comes
    std::string written;  // the file that holds the save
    std::set<std::string> after;  // every file of the case's folder tree afterwards
  };
  // A save treats several matches differently from a load: it picks none of them, asks nothing and
  // creates a new file with the name as typed. Folders that match are used under their own
  // spelling, as in pagers/NEW.CFG.
  const std::vector<Case> cases = {
      {"the file that matches is overwritten", {"cfg"}, "CFG", true, "cfg", {"cfg"}},
      {"a new file in a lower-case folder gets the typed name",
       {"pagers/"}, "PAGERS/NEW.CFG", false, "pagers/NEW.CFG", {"pagers", "pagers/NEW.CFG"}},
      {"with several matches a new file gets the typed name",
       {"cfg", "Cfg"}, "CFG", false, "CFG", {"cfg", "Cfg", "CFG"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path folder = "S" + std::to_string(n++);
    script.then([&c, folder] {
      fs::create_directory(folder);
      for (const std::string& f : c.before) {
        if (f.back() == '/')
          fs::create_directory(folder / f);
        else
          write_bytes((folder / f).string(), pattern(370, 15));
      }
    });
    script.keys({key::f3}).text(folder.string() + "/" + c.typed).keys({key::enter});
    script.then([&c, this] {
      SCOPED_TRACE(c.name);
      // Checked before any answer is given, so an overwrite question that is missing or not wanted
      // shows here.
      EXPECT_EQ(message(), c.asks ? " File exist! Overwrite? (Y/N)" : " Saving to file... ok!");
    });
    if (c.asks) script.keys({ch('y')});
    script.then([&c, folder, this] {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(message(), " Saving to file... ok!");
      EXPECT_EQ(read_bytes((folder / c.written).string()), built());
      std::set<std::string> names;
      // The walk lists folders as well as files, relative to the case's folder, which is why
      // "pagers" itself stands in the expected set. Comparing the whole set also catches a
      // duplicate in another case or a leftover file.
      for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(e.path(), folder).string());
      EXPECT_EQ(names, c.after);
    });
    script.keys({key::space});
  }
  run();
}

}  // namespace
