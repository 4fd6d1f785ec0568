// The batch commands --write, --read and --verify of k40eedi-sim on a pager kept in a file, with
// the simulated faults; the progress shown in place on a terminal; and --load, which starts the
// editor with a file. What a batch write leaves in the pager is compared with what the editor
// itself writes after loading the same file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/k40eedi.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "app/batch.h"
#include "app/batch_run.h"
#include "app/program.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/edit_script.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/trace_levels.h"

namespace {

namespace fs = std::filesystem;
using rig::Bytes;
using rig::set_pn;

using rig::read_bytes;
using rig::write_bytes;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// A configuration file as the editor saves it: the defaults, then `change`.
void save_config(const fs::path& p, const std::function<void()>& change = [] {}) {
  program_startvalues();
  initram();
  change();
  ASSERT_EQ(seq_build(), encode::ok) << p;
  ASSERT_EQ(seq_save(p.c_str()), 1) << p;
}

// Many fields away from their defaults, on every page.
void change_many_fields() {
  set_pn(2, "1000000");
  address[3].msgtype = 1;
  address[1].disptypeb = 3;
  std::memcpy(pubbox[3].title, "Batch  03", 10);
  std::memcpy(hellomsg, "written in a batch  ", 21);
  std::memcpy(msgtoneb, "C3D4", 5);
  std::memcpy(lcdholdtime, "200", 4);
  std::memcpy(lcdcontbase, "50", 3);
  baudrate = 0;
  menulan = 5;
  std::memcpy(channelfreq, "14612500", 9);
}

// The file's image changed at `offset` and its checksum made right again.
void patch_image(const fs::path& p, int offset, std::uint8_t value) {
  Bytes b = read_bytes(p);
  b[static_cast<std::size_t>(offset)] = value;
  b[layout::checksum] = checksum254(b.data());
  write_bytes(p, b);
}

using rig::Outcome;

class Batch : public ::testing::Test {
 protected:
  // k40eedi-sim with `args` in the test's folder, with no terminal.
  Outcome run(const std::string& args) { return rig::run_program(dir, "k40eedi-sim", args); }


  // The pager file after the editor itself, on a pager that held `before`, has loaded `file`
  // with F4 (answering 'Y' to a question about its data when `yes`) and written it with F1.
  Bytes editor_writes(const Bytes& before, const std::string& file, bool yes = false) {
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    rig::Rig rig;
    rig::Script script;
    sim::Pager pager;
    sim::PagerMemory m{};
    std::copy(before.begin(), before.end(), m.begin());
    pager.load(m);
    pager.attach(rig.adapter);
    platform::install(&script, &rig.adapter, &rig.clock);
    script.keys({key::f4}).text(file).keys({key::enter});
    if (yes) script.keys({key::yes});
    script.keys({key::f1}).then([&] {
      EXPECT_EQ(rig.text(2, 24, 16), " Verifying...ok!");
    });
    EXPECT_THROW(k40eedi(), platform::KeysExhausted);
    EXPECT_TRUE(script.done());
    fs::current_path(here);
    const sim::PagerMemory after = pager.memory();
    return Bytes(after.begin(), after.end());
  }

  Bytes factory() const { return Bytes(sim::factory_content().begin(), sim::factory_content().end()); }
  Bytes pager() const { return read_bytes(dir / "P"); }

  rig::TempFolder scratch{"k40batch"};
  const fs::path dir = scratch.path();
};

const std::string pager_opts = "--fast --pager P ";

// ---- --write ----

TEST_F(Batch, WriteLeavesWhatTheEditorWritesAndSaysEachStage) {
  save_config(dir / "CFG", change_many_fields);
  const Bytes want = editor_writes(factory(), "CFG");
  const Outcome r = run(pager_opts + "--write CFG");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "k40eedi-sim: write: reset\n"
            "k40eedi-sim: write: backup\n"
            "k40eedi-sim: write: image\n"
            "k40eedi-sim: write: arrays\n"
            "k40eedi-sim: write: read-back\n"
            "k40eedi-sim: written and verified\n");
  EXPECT_EQ(pager(), want);
  EXPECT_EQ(pager(), read_bytes(dir / "CFG"));  // a file the editor saved goes out as it is
}

TEST_F(Batch, WriteCarriesWhatTheFileCarriesAsTheEditorDoes) {
  save_config(dir / "CFG");
  patch_image(dir / "CFG", 0x05, 0x42);  // a byte no field owns
  Bytes file = read_bytes(dir / "CFG");
  file[layout::file_array3 + layout::a3::carried_first] = 1;  // an entry of array 3 no field owns
  write_bytes(dir / "CFG", file);
  const Bytes want = editor_writes(factory(), "CFG");
  ASSERT_EQ(run(pager_opts + "--write CFG").status, 0);
  EXPECT_EQ(pager(), want);
  EXPECT_EQ(pager()[0x05], 0x42);
  EXPECT_EQ(pager()[layout::file_array3 + layout::a3::carried_first], 1);
}

TEST_F(Batch, EverySimulatedFaultFailsTheWrite) {
  save_config(dir / "CFG", change_many_fields);  // unlike the factory content in every part
  struct Case {
    const char* option;
    const char* says;
  };
  const Case cases[] = {
      {"--no-power", "No power supply error!"},
      // No answer: the clip, the supply, the wiring; no word of the speed.
      {"--fault no-eeprom",
       "fail!: no answer from the EEPROM (it reads all FF); check the clip on the pager, the "
       "pager's supply and the adapter's wiring\n"},
      {"--fault no-decoder", "fail!: no answer from the decoder (it reads all 0); check the clip"},
      {"--fault drop-out",
       "fail!: no answer from the EEPROM (it reads all FF) and the decoder (it reads all 0);"},
      // Other differences are named, with what was sent and what came back.
      {"--fault stuck-bits",
       "fail!: the pager does not read back what was written: byte 42 sent "},
      // Pages lost in the write cycle: a slower speed.
      {"--fault slow-write", " pages of the image were lost (pages "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    fs::remove(dir / "P");
    const Outcome r = run(pager_opts + c.option + " --write CFG");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_FALSE(contains(r.err, "written and verified")) << r.err;
    if (std::string(c.option) != "--fault slow-write") {
      EXPECT_FALSE(contains(r.err, "--speed")) << r.err;
    }
  }
  // Without power nothing at all went to the pager.
  fs::remove(dir / "P");
  ASSERT_EQ(run(pager_opts + "--no-power --write CFG").status, 1);
  EXPECT_EQ(pager(), factory());
  EXPECT_NE(pager(), read_bytes(dir / "CFG"));
}

TEST_F(Batch, AddressRefusalsGiveTheEditorsMessageAndTheAddress) {
  using namespace layout;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;  // on a file the editor saved
    const char* says;
  };
  const Case cases[] = {
      {"address 2 equals address 1",
       [](Bytes& b) {
         for (int i = 0; i < address_bits; ++i)
           b[file_array1 + second_address + i] = b[file_array1 + first_address + i];
       },
       "Same address error!  Please re-enter the address. (address 1); nothing was sent"},
      {"address 3 out of range",
       [](Bytes& b) {
         for (int i = 0; i < address_bits; ++i) b[file_array2 + first_address + i] = 0;
         for (int i = 0; i < a3::frame_bits; ++i) b[file_array3 + a3::frame34 + i] = 0;
       },
       "Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143) (address 3); "
       "nothing was sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_config(dir / "CFG");
    Bytes b = read_bytes(dir / "CFG");
    c.damage(b);
    write_bytes(dir / "CFG", b);
    fs::remove(dir / "P");
    const Outcome r = run(pager_opts + "--write CFG");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("k40eedi-sim: ") + c.says + "\n");
    EXPECT_EQ(pager(), factory());
  }
}

TEST_F(Batch, DataThatFailsTheChecksIsWrittenOnlyWithAccept) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* says;
  };
  const Case cases[] = {
      {"a contrast base the checks correct",
       [](const fs::path& p) { patch_image(p, layout::contrast, 7); }, "Data error!"},
      {"a wrong checksum",
       [](const fs::path& p) {
         Bytes b = read_bytes(p);
         b[layout::checksum] ^= 0x01;
         write_bytes(p, b);
       },
       "Checksum error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_config(dir / "CFG", change_many_fields);
    c.damage(dir / "CFG");
    fs::remove(dir / "P");
    Outcome r = run(pager_opts + "--write CFG");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("k40eedi-sim: CFG: ") + c.says +
                         "; nothing was sent. Add --accept to take the data as the checks correct "
                         "it\n");
    EXPECT_EQ(pager(), factory());

    const Bytes want = editor_writes(factory(), "CFG", true);
    r = run(pager_opts + "--write CFG --accept");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.err, std::string("k40eedi-sim: warning: CFG: ") + c.says +
                                    "; taking the data as the checks corrected it\n"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "written and verified")) << r.err;
    EXPECT_EQ(pager(), want);
  }
}

// A short file (a text form, a cut copy) fails the checks on the FF the load puts in its place:
// its size is said first, with --accept too, and a file of full length says nothing of it.
TEST_F(Batch, AFileShorterThanTheLayoutIsNamedByItsSizeFirst) {
  const std::string note =
      "k40eedi-sim: CFG is 12 bytes long, not the 370 of a configuration file; the load reads "
      "the bytes it lacks as FF (a text form goes through k40eedi-cfg import)\n";
  write_bytes(dir / "CFG", Bytes(12, 'x'));
  for (const char* command : {"--write CFG", "--verify CFG", "--write CFG --accept"}) {
    SCOPED_TRACE(command);
    const Outcome r = run(pager_opts + command);
    EXPECT_EQ(r.err.rfind(note, 0), 0u) << r.err;
  }
  save_config(dir / "CFG");
  EXPECT_FALSE(contains(run(pager_opts + "--verify CFG").err, "long, not the"));
}

// (Names that are not regular files: tests/test_path_kinds.cpp.)
TEST_F(Batch, AFileThatCannotBeReadIsAFileError) {
  const Outcome r = run(pager_opts + "--write MISSING");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "load file error!: cannot read MISSING: No such file or directory"))
      << r.err;
  EXPECT_EQ(pager(), factory());
}

// ---- --read ----

TEST_F(Batch, ReadSavesWhatTheEditorWouldSave) {
  save_config(dir / "CFG", change_many_fields);
  patch_image(dir / "CFG", 0x2A, 0x99);  // a carried byte goes round as well
  ASSERT_EQ(run(pager_opts + "--write CFG").status, 0);
  const Outcome r = run(pager_opts + "--read OUT");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "k40eedi-sim: read: reset\n"
            "k40eedi-sim: read: image\n"
            "k40eedi-sim: read: arrays\n"
            "k40eedi-sim: read and saved to OUT\n");
  EXPECT_EQ(read_bytes(dir / "OUT"), read_bytes(dir / "CFG"));
}

TEST_F(Batch, ReadReplacesAnExistingFileOnlyWithForce) {
  save_config(dir / "CFG", change_many_fields);
  ASSERT_EQ(run(pager_opts + "--write CFG").status, 0);
  const Bytes old(370, 0x5A);
  write_bytes(dir / "OUT", old);
  Outcome r = run(pager_opts + "--read OUT");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "k40eedi-sim: OUT exists; nothing was read. Add --force to replace it\n");
  EXPECT_EQ(read_bytes(dir / "OUT"), old);
  r = run(pager_opts + "--read OUT --force");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_bytes(dir / "OUT"), read_bytes(dir / "CFG"));
}

TEST_F(Batch, AReadOfAFaultyPagerSavesNothing) {
  struct Case {
    const char* option;
    const char* says;
  };
  const Case cases[] = {
      {"--no-power", "No power supply error!"},
      {"--fault no-eeprom", "the pager's data: Checksum error!; nothing was saved"},
      {"--fault no-decoder", "the pager's data: Checksum error!; nothing was saved"},
      {"--fault stuck-bits", "the pager's data: Checksum error!; nothing was saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    fs::remove(dir / "P");
    const Outcome r = run(pager_opts + c.option + " --read OUT");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_FALSE(contains(r.err, "saved to")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "OUT"));
  }
  // With --accept the data are saved as the checks corrected them, and a warning says so.
  fs::remove(dir / "P");
  const Outcome r = run(pager_opts + "--fault stuck-bits --read OUT --accept");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: warning: the pager's data: Checksum error!; taking the "
                              "data as the checks corrected it\n"))
      << r.err;
  EXPECT_EQ(fs::file_size(dir / "OUT"), 370u);
}

// A save that could not be made is refused before the pager is read.
TEST_F(Batch, AReadThatCannotBeSavedIsRefusedBeforeThePagerIsRead) {
  const Outcome r = run(pager_opts + "--trace T.vcd --read NODIR/OUT");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "k40eedi-sim: cannot write NODIR/OUT: No such file or directory; nothing was "
                   "read. Give the name of a file in a folder you may write\n");
  EXPECT_FALSE(fs::exists(dir / "T.vcd")) << "no line of the adapter moved";
}

// ---- --verify ----

TEST_F(Batch, VerifyNamesTheKeysThatDiffer) {
  save_config(dir / "CFG", change_many_fields);
  ASSERT_EQ(run(pager_opts + "--write CFG").status, 0);
  Outcome r = run(pager_opts + "--verify CFG");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: verified: the pager holds what CFG writes\n")) << r.err;

  save_config(dir / "OTHER", [] {
    change_many_fields();
    set_pn(1, "2004016");
    std::memcpy(lcdholdtime, "123", 4);
    std::memcpy(pubbox[3].title, "Batch  3x", 10);
  });
  patch_image(dir / "OTHER", 0x05, 0x42);
  r = run(pager_opts + "--verify OTHER");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "address.2.PN: file \"2004016\", pager \"2004008\"\n"
            "folder.3.Title: file \"Batch  3x\", pager \"Batch  03\"\n"
            "options.\"LCD hold time\": file \"123\", pager \"200\"\n"
            "carried.05: file \"42\", pager \"00\"\n");
  EXPECT_TRUE(contains(r.err, "k40eedi-sim: the pager differs from OTHER in 4 keys\n")) << r.err;
  EXPECT_EQ(pager(), read_bytes(dir / "CFG"));  // a verify writes nothing
}

// For files A and B that pass the load checks, --verify A on a pager that holds B names the keys
// and values that k40eedi-cfg diff A B names.
TEST_F(Batch, VerifyNamesWhatTheConfigurationToolsDiffNames) {
  struct Case {
    const char* name;
    std::function<void()> a, b;
    std::function<void(Bytes&)> b_bytes = [](Bytes&) {};  // bytes of B that no field owns
  };
  const Case cases[] = {
      {"equal files", [] {}, [] {}},
      {"many fields on every page", [] {}, change_many_fields},
      {"fields of both files",
       [] {
         set_pn(3, "0000016");
         std::memcpy(pubbox[0].length, "07", 3);
         std::memcpy(modelnum, "E9 1D0", 7);
       },
       [] {
         address[2].pnenable = 1;
         std::memcpy(pubbox[11].title, "Last  box", 10);
         pubbox[11].active = 1;  // the last active folder off
         menulan = 2;
       }},
      {"carried bytes, bits and entries", [] {}, [] {},
       [](Bytes& f) {
         f[0x05] = 0x42;
         f[layout::times] = static_cast<std::uint8_t>(f[layout::times] | layout::carried_times);
         f[layout::file_array3 + layout::a3::carried_single] = 1;
         f[layout::file_array3 + layout::a3::carried_last] = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_config(dir / "A", c.a);
    save_config(dir / "P", c.b);
    Bytes b = read_bytes(dir / "P");
    c.b_bytes(b);
    b[layout::checksum] = checksum254(b.data());
    write_bytes(dir / "P", b);
    write_bytes(dir / "B", b);
    const Outcome diff = rig::run_program(dir, "k40eedi-cfg", "diff A B");
    ASSERT_EQ(diff.err, "");
    const Outcome verify = run(pager_opts + "--verify A");
    EXPECT_EQ(verify.status, diff.status) << verify.err;
    // "KEY: file X, pager Y" against "KEY: X -> Y".
    std::string named = verify.out;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{": file ", ": "}, {", pager ", " -> "}})
      for (std::size_t at = named.find(from); at != std::string::npos; at = named.find(from, at + to.size()))
        named.replace(at, from.size(), to);
    EXPECT_EQ(named, diff.out);
    EXPECT_NE(diff.out.empty(), std::string(c.name) != "equal files") << diff.out;
  }
}

// A pager that differs in no key but in an entry the build fixes has that entry named by its place.
TEST_F(Batch, VerifyNamesThePlaceOfADifferenceNoKeyShows) {
  save_config(dir / "A");
  Bytes b = read_bytes(dir / "A");
  b[layout::file_array3 + layout::a3::fixed_zero_unchecked] = 1;
  write_bytes(dir / "P", b);
  const Outcome r = run(pager_opts + "--verify A");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "decoder array 3 entry " + std::to_string(layout::a3::fixed_zero_unchecked) +
                       ": file \"00\", pager \"01\"\n");
}

TEST_F(Batch, VerifyOfAPagerWithoutPowerOrWithoutItsChipsFails) {
  save_config(dir / "CFG");
  for (const char* option : {"--no-power", "--fault no-eeprom", "--fault no-decoder"}) {
    SCOPED_TRACE(option);
    const Outcome r = run(pager_opts + option + " --verify CFG");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(contains(r.err, "verified:")) << r.err;
  }
}

// ---- the command line ----

TEST_F(Batch, UsageErrorsEndWithStatus2BeforeThePagerIsTouched) {
  save_config(dir / "CFG");
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--write", "option --write needs an argument"},
      {"--write CFG --read OUT",
       "give only one of --write, --read, --verify, --write-each, --read-each, --restore and --load"},
      {"--load CFG --verify CFG",
       "give only one of --write, --read, --verify, --write-each, --read-each, --restore and --load"},
      {"--write-each CFG --write CFG --units L --log G",
       "give only one of --write, --read, --verify, --write-each, --read-each, --restore and --load"},
      {"--write CFG 5001",
       "--write, --read, --verify, --write-each, --read-each, --restore and --load are for "
       "the pager editor, not the array programmer (5001); --restore takes an array backup "
       "without it"},
      {"--read-each F", "--read-each needs --log LOG.csv"},
      {"--write-each CFG --units L", "--write-each needs --units LIST.csv and --log LOG.csv"},
      {"--write-each CFG --log G", "--write-each needs --units LIST.csv and --log LOG.csv"},
      {"--write CFG --units L", "--units goes with --write-each"},
      {"--write CFG --log G", "--log goes with --write-each or --read-each"},
      {"--resume --write CFG", "--resume goes with --write-each"},
      {"--accept", "--accept goes with --write, --read, --verify or a series"},
      {"--speed Interrupt",
       "--speed goes with --write, --read, --verify, a series or the array programmer (5001); the "
       "editor's Program speed is on its page 3"},
      {"--force --write CFG", "--force goes with --read"},
      {"--speed 'Speed 7' --write CFG",
       "unknown program speed 'Speed 7' (the speeds: High 1, Speed 2, Speed 3, Speed 4, Low 5, "
       "Interrupt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(pager_opts + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: " + c.says + "\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "Usage: ")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "P"));
  }
}

TEST_F(Batch, TheProgramSpeedsWriteAndVerify) {
  save_config(dir / "CFG", change_many_fields);
  for (const char* speed : {"'speed 2'", "'Speed 3'", "'SPEED 4'", "'Low 5'", "Interrupt"}) {
    SCOPED_TRACE(speed);
    fs::remove(dir / "P");
    const Outcome r = run(pager_opts + "--speed " + speed + " --write CFG");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pager(), read_bytes(dir / "CFG"));
  }
  // At "High 1" the EEPROM misses pages, in the editor as here: the speed is the one asked for.
  fs::remove(dir / "P");
  const Outcome r = run(pager_opts + "--speed 'High 1' --write CFG");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "fail!")) << r.err;
  // The failure points to the remedy; at the slowest speed there is none left to give.
  EXPECT_TRUE(contains(r.err, "fail!: every second page of the image was lost (pages ")) << r.err;
  EXPECT_TRUE(contains(r.err, "; try a slower --speed, up to \"Low 5\"\n")) << r.err;
  const Outcome slowest = run(pager_opts + "--fault slow-write --speed 'Low 5' --write CFG");
  EXPECT_EQ(slowest.status, 1);
  EXPECT_FALSE(contains(slowest.err, "slower")) << slowest.err;
}

TEST_F(Batch, AStopSignalDuringAWriteSaysSoAndKeepsWhatThePagerGot) {
  save_config(dir / "CFG", change_many_fields);
  patch_image(dir / "CFG", 0x00, 0x42);  // the first page differs from the factory content
  // On the real clock the write takes seconds; the signal comes once the image is on its way and
  // its first pages (about 60 ms each) are in.
  const std::string script =
      "cd '" + dir.string() + "' && '" K40_BINARY_DIR "/k40eedi-sim' --pager P "
      "--write CFG </dev/null 2>err & pid=$!; "
      "for i in $(seq 100); do grep -q 'write: image' '" + dir.string() + "/err' 2>/dev/null && break; "
      "sleep 0.05; done; sleep 0.3; kill -TERM $pid; wait $pid; echo $? > '" + dir.string() + "/status'";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(slurp(dir / "status"), "143\n");
  const std::string err = slurp(dir / "err");
  EXPECT_TRUE(contains(err, "k40eedi-sim: stopped by signal 15 (Terminated); interrupted during "
                            "the write: the pager may hold a partial configuration; write it "
                            "again\n"))
      << err;
  EXPECT_FALSE(contains(err, "written and verified")) << err;
  // The simulated pager was saved all the same, with what had been written.
  EXPECT_EQ(fs::file_size(dir / "P"), 370u);
  EXPECT_NE(pager(), factory());
  EXPECT_NE(pager(), read_bytes(dir / "CFG"));
}

// ---- signals ----

// k40eedi-sim with K40EEDI_SIM_SIGNAL_AT set to `at`.
Outcome run_signalled(const fs::path& dir, const std::string& at, const std::string& args) {
  ::setenv("K40EEDI_SIM_SIGNAL_AT", at.c_str(), 1);
  Outcome r = rig::run_program(dir, "k40eedi-sim", args);
  ::unsetenv("K40EEDI_SIM_SIGNAL_AT");
  return r;
}

// k40eedi-sim started in the folder `dir` in a process group of its own (a group that the kernel
// would take as orphaned discards job-control stops), standard input from /dev/null, standard
// output and standard error to `out`, with K40EEDI_SIM_SIGNAL_AT set to `at` unless it is empty.
pid_t start_sim(const fs::path& dir, const std::vector<std::string>& args, int out,
                const std::string& at) {
  const std::string program = K40_BINARY_DIR "/k40eedi-sim";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  const int in = ::open("/dev/null", O_RDONLY);
  if (::chdir(dir.c_str()) != 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(out, 2) < 0)
    ::_exit(127);
  if (!at.empty()) ::setenv("K40EEDI_SIM_SIGNAL_AT", at.c_str(), 1);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

void expect_trace_at_rest(const fs::path& trace) {
  const auto levels = rig::final_levels(trace.string());
  for (const auto& [name, want] : rig::trace_at_rest) {
    ASSERT_EQ(levels.count(name), 1u) << name;
    EXPECT_EQ(levels.at(name), want) << name;
  }
}

// Each stop signal cuts the write short at the event, brings the lines to rest, says what it cut
// short and ends with 128 + the signal; the pager is saved with what it got.
TEST_F(Batch, EveryStopSignalCutsTheWriteAndLeavesTheLinesAtRest) {
  save_config(dir / "CFG", change_many_fields);
  const struct {
    const char* at;
    int signal;
  } cases[] = {
      {"QUIT:page-byte:40", SIGQUIT},       {"USR1:page-byte:40", SIGUSR1},
      {"USR2:mhz_enable-rise:3", SIGUSR2}, {"ALRM:mhz_enable-rise:1", SIGALRM},
      {"TERM:page-byte:40", SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    fs::remove(dir / "P");
    const Outcome r = run_signalled(dir, c.at, pager_opts + "--trace T.vcd --write CFG");
    EXPECT_EQ(r.status, 128 + c.signal);
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: stopped by signal " + std::to_string(c.signal) +
                                    " (" + strsignal(c.signal) +
                                    "); interrupted during the write: the pager may hold a "
                                    "partial configuration; write it again\n"))
        << r.err;
    EXPECT_FALSE(contains(r.err, "written and verified")) << r.err;
    expect_trace_at_rest(dir / "T.vcd");
    EXPECT_EQ(fs::file_size(dir / "P"), 370u);
    EXPECT_NE(pager(), read_bytes(dir / "CFG"));
  }
}

// SIGINT ends a batch command as Ctrl-C ends the editor: a line says at once what it leads to,
// the transfer runs to its end, and the program ends with 130. A write goes on to its result
// line; a read saves nothing and a verify compares nothing; before the first transfer the pager
// is not touched, not even by the power test.
TEST_F(Batch, SigintLetsTheTransferEndAndEndsWith130) {
  const std::string told_write =
      "k40eedi-sim: interrupted: stopping once the write and its read-back have ended\n";
  const std::string told_read =
      "k40eedi-sim: interrupted: stopping once the read has ended; nothing will be saved\n";
  const std::string told_verify =
      "k40eedi-sim: interrupted: stopping once the read has ended; nothing will be compared\n";
  const std::string told_before =
      "k40eedi-sim: interrupted: stopping before the pager is touched\n";
  const struct {
    const char* name;
    const char* at;
    std::string args;
    std::string err;  // all of standard error
    bool written;     // the pager holds CFG
  } cases[] = {
      {"write", "INT:page-byte:40", "--write CFG",
       "k40eedi-sim: write: reset\nk40eedi-sim: write: backup\nk40eedi-sim: write: image\n" +
           told_write +
           "k40eedi-sim: write: arrays\nk40eedi-sim: write: read-back\n"
           "k40eedi-sim: written and verified\n",
       true},
      {"read", "INT:SCL-rise:200", "--read OUT",
       "k40eedi-sim: read: reset\nk40eedi-sim: read: image\n" + told_read +
           "k40eedi-sim: read: arrays\n",
       false},
      {"verify of a pager that differs", "INT:SCL-rise:200", "--verify CFG",
       "k40eedi-sim: verify: reset\nk40eedi-sim: verify: image\n" + told_verify +
           "k40eedi-sim: verify: arrays\n",
       false},
      {"before the write, without power", "INT:p09-rise:1", "--no-power --write CFG", told_before,
       false},
      {"before the read", "INT:p09-rise:1", "--read OUT", told_before, false},
  };
  save_config(dir / "CFG", change_many_fields);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "P");
    write_bytes(dir / "P", factory());
    const Outcome r = run_signalled(dir, c.at, pager_opts + c.args);
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "OUT"));
    EXPECT_EQ(pager(), c.written ? read_bytes(dir / "CFG") : factory());
  }
}

// A closed output makes the progress lines fail, not the transfer: the write runs to its end, the
// pager holds the data, and the status is the write's.
TEST_F(Batch, AClosedOutputNeverStopsATransfer) {
  save_config(dir / "CFG", change_many_fields);
  {
    SCOPED_TRACE("standard output and error closed by their reader before the start");
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    const pid_t pid =
        start_sim(dir, {"--fast", "--pager", "P", "--write", "CFG"}, pipe_ends[1], "");
    ::close(pipe_ends[1]);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    EXPECT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(pager(), read_bytes(dir / "CFG"));
  }
  {
    SCOPED_TRACE("| head -n 2, on the real clock: head is gone before the image");
    fs::remove(dir / "P");
    const std::string script = "cd '" + dir.string() + "' && { '" K40_BINARY_DIR
                               "/k40eedi-sim' --pager P --write CFG </dev/null 2>&1; echo $? "
                               ">status; } | head -n 2 >head";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(slurp(dir / "status"), "0\n");
    EXPECT_EQ(slurp(dir / "head"), "k40eedi-sim: write: reset\nk40eedi-sim: write: backup\n");
    EXPECT_EQ(pager(), read_bytes(dir / "CFG"));
  }
}

// SIGTSTP in the middle of a programming pulse is held back: the process stops once the write
// has ended (its result line is out), goes on with SIGCONT, and the lines end at rest.
TEST_F(Batch, AJobControlStopWaitsForTheEndOfTheTransfer) {
  save_config(dir / "CFG", change_many_fields);
  const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(err, 0);
  const pid_t pid = start_sim(dir, {"--fast", "--pager", "P", "--trace", "T.vcd", "--write", "CFG"},
                              err, "TSTP:mhz_enable-rise:1");
  ::close(err);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, WUNTRACED), pid);
  EXPECT_TRUE(WIFSTOPPED(raw));
  EXPECT_TRUE(contains(slurp(dir / "err"), "k40eedi-sim: written and verified\n"))
      << slurp(dir / "err");
  if (WIFSTOPPED(raw)) {
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  }
  EXPECT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(pager(), read_bytes(dir / "CFG"));
  expect_trace_at_rest(dir / "T.vcd");
}

// ---- in place on a terminal ----

TEST_F(Batch, OnATerminalTheProgressIsOneLineRewrittenInPlace) {
  save_config(dir / "CFG");
  rig::Rig rig;
  sim::Pager p;
  p.load(sim::factory_content());
  p.attach(rig.adapter);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  k40::BatchOptions o;
  o.write = (dir / "CFG").string();
  EXPECT_EQ(k40::run_batch(o, "k40eedi", out, err, true), 0);
  std::rewind(err);
  std::string text;
  for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(text,
            "\r\033[Kk40eedi: write: reset"
            "\r\033[Kk40eedi: write: image"
            "\r\033[Kk40eedi: write: arrays"
            "\r\033[Kk40eedi: write: read-back"
            "\r\033[Kk40eedi: written and verified\n");
}

// ---- --load: the editor starts with the file ----

class LoadAtStart : public edit_test::EditorTest {
 protected:
  void SetUp() override { name = (dir / "pager one.cfg").string(); }
  void start_with(const std::string& file) {
    options.load = file;
    k40::load_at_start(options);
  }
  k40::BatchOptions options;  // the editor keeps the name it is given
  rig::TempFolder scratch{"k40-load-test"};
  const fs::path dir = scratch.path();
  std::string name;  // any name, as given: lower case and spaces included
};

TEST_F(LoadAtStart, TheFileIsLoadedBeforeTheFirstKey) {
  save_config(name, change_many_fields);
  const rig::Config want = rig::Config::now();
  program_startvalues();
  start_with(name);
  script.then([&, this] {
    EXPECT_EQ(work, workstate::choosing);
    EXPECT_EQ(message(), edit_test::menu_line);
    EXPECT_TRUE(rig::Config::now() == want);
    EXPECT_EQ(rig.text(49, 5, 7), "1000000");  // page 1 shows the loaded address 3
    EXPECT_EQ(cursor_column(), 17);  // on the PN of address 1
    EXPECT_EQ(cursor_row(), 5);
  });
  run();
}

TEST_F(LoadAtStart, DataThatFailsTheChecksAsksAsTheLoadCommandDoes) {
  save_config(name, change_many_fields);
  patch_image(name, layout::contrast, 7);
  program_startvalues();
  start_with(name);
  script.then([this] { EXPECT_EQ(message(), " Data error! Continue? (Y/N)"); });
  script.keys({edit_test::ch('n')}).then([this] {
    EXPECT_EQ(message(), edit_test::menu_line);
    EXPECT_STREQ(hellomsg, "  - KAV ORBA40TX -  ");  // the defaults stay
  });
  run();
}

TEST_F(LoadAtStart, AFileThatCannotBeReadSaysSoAndKeepsTheDefaults) {
  start_with((dir / "missing").string());
  script.then([this] {
    EXPECT_EQ(message(), " Loading file... load file error!");
    EXPECT_EQ(commode, step::back_to_fields);
  });
  script.keys({key::space}).then([this] {
    EXPECT_EQ(message(), edit_test::menu_line);
    EXPECT_STREQ(hellomsg, "  - KAV ORBA40TX -  ");
  });
  run();
}

}  // namespace
