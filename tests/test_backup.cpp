// What a pager held is kept before every write: the editor's F1 and the array programmer's F1 on
// the headless screen with a keeper that records what it is handed, and k40eedi-sim's --write
// and --restore with the backup folder, its files and its index; the exact restore of a backup,
// a blank pager's among them; and the write that stops when its backup cannot be saved.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/k40eedi.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "P5001EED/p5001eed.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/csv.h"
#include "app/program.h"
#include "console/backup.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/rig.h"
#include "tests/support/script.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using rig::read_bytes;
using rig::write_bytes;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

Bytes factory() { return Bytes(sim::factory_content().begin(), sim::factory_content().end()); }

// A pager's 370 bytes: every image byte `image`, every array entry `bit`.
Bytes uniform(std::uint8_t image, std::uint8_t bit) {
  Bytes b(layout::file_size, bit);
  std::fill_n(b.begin(), layout::image_size, image);
  return b;
}

// The array programmer's backup of the arrays in `file`.
std::string arrays_of(const Bytes& file) {
  const std::uint8_t* arrays[3];
  for (int a = 0; a < 3; ++a) arrays[a] = file.data() + layout::file_array1 + a * layout::array_bits;
  return k40::arrays_text(arrays);
}

// The files of a folder other than its index, by name.
std::vector<fs::path> backups_in(const fs::path& folder) {
  std::vector<fs::path> v;
  if (!fs::exists(folder)) return v;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != k40::backup_index_name) v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

// ---- the editor's and the array programmer's F1, with a keeper that records ----

struct Recorder : platform::BackupKeeper {
  bool refuse = false;
  std::vector<Bytes> kept;  // image (when there is one) and the arrays, in file order
  bool keep(const std::uint8_t* image, const std::uint8_t* const arrays[3]) override {
    Bytes b;
    if (image != nullptr) b.assign(image, image + layout::image_size);
    for (int a = 0; a < 3; ++a) b.insert(b.end(), arrays[a], arrays[a] + layout::array_bits);
    kept.push_back(b);
    return !refuse;
  }
  std::string why() const override { return "the disk is full"; }
};

struct Session {
  rig::Rig rig;
  rig::Script script;
  sim::Pager pager;
  Recorder recorder;

  explicit Session(const Bytes& held) {
    sim::PagerMemory m{};
    std::copy(held.begin(), held.end(), m.begin());
    pager.load(m);
    pager.attach(rig.adapter);
    platform::install(&script, &rig.adapter, &rig.clock);
    platform::install_backup_keeper(&recorder);
  }
  ~Session() { platform::install_backup_keeper(nullptr); }
  Bytes held() const {
    const sim::PagerMemory m = pager.memory();
    return Bytes(m.begin(), m.end());
  }
};

// The read side as the write must leave it: databufin, rarray1-rarray3 and their copies.
Bytes read_side() {
  Bytes b;
  const auto add = [&b](const std::uint8_t* from, int count) {
    for (int i = 0; i < count; ++i) b.push_back(from[i]);
  };
  add(databufin, layout::image_size);
  add(tempdatabufin, layout::image_size);
  for (const std::uint8_t* a : {rarray1, rarray2, rarray3, tarray1, tarray2, tarray3})
    add(a, layout::array_bits);
  return b;
}

TEST(BackupOnScreen, EditorF1KeepsWhatThePagerHeldAndLeavesTheReadSideAsItWas) {
  const Bytes held = uniform(0x5A, 1);  // neither the defaults nor what F1 writes
  Session s(held);
  Bytes before;
  s.script.first([&] { before = read_side(); }).keys({key::f1}).then([&] {
    EXPECT_EQ(s.rig.text(2, 24, 16), " Verifying...ok!");
    EXPECT_EQ(read_side(), before);
  });
  EXPECT_THROW(k40eedi(), platform::KeysExhausted);
  ASSERT_EQ(s.recorder.kept.size(), 1u);
  EXPECT_EQ(s.recorder.kept[0], held);
  EXPECT_NE(s.held(), held);  // and then the pager was written
}

TEST(BackupOnScreen, EditorF1StopsBeforeThePagerIsWrittenWhenTheBackupIsNotKept) {
  const Bytes held = uniform(0x5A, 1);
  Session s(held);
  s.recorder.refuse = true;
  s.script.keys({key::f1}).then([&] {
    EXPECT_EQ(s.rig.text(2, 24, 35), " Write to pager...write file error!");
  });
  EXPECT_THROW(k40eedi(), platform::KeysExhausted);
  EXPECT_EQ(s.recorder.kept.size(), 1u);
  EXPECT_EQ(s.held(), held);
  EXPECT_TRUE(s.pager.eeprom.violations.empty());
}

TEST(BackupOnScreen, ArrayProgrammerF1KeepsTheArraysTheDecoderHeld) {
  struct Case {
    const char* name;
    bool refuse;
    const char* outcome;
  } cases[] = {{"kept, then written", false, "Verifying...ok!"},
               {"not kept: nothing written", true, "Write to PCF5001...fail!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program_startvalues();
    in5001 = 1;
    const Bytes held = uniform(0x5A, 1);  // the screen starts with every bit 0
    Session s(held);
    s.recorder.refuse = c.refuse;
    const std::string outcome = c.outcome;
    s.script.keys({key::f1}).then([&] {
      EXPECT_EQ(s.rig.text(16, 15, static_cast<int>(outcome.size())), outcome);
    });
    EXPECT_THROW(p5001eedi(), platform::KeysExhausted);
    ASSERT_EQ(s.recorder.kept.size(), 1u);
    EXPECT_EQ(s.recorder.kept[0], Bytes(held.begin() + layout::file_array1, held.end()));
    EXPECT_EQ(s.held() == held, c.refuse);
    in5001 = 0;
  }
}

// ---- k40eedi-sim and the backup folder ----

class Folder : public ::testing::Test {
 protected:
  rig::TempFolder scratch{"k40backup"};
  const fs::path dir = scratch.path();
  const fs::path backups = dir / "B";

  rig::Outcome run(const std::string& args) {
    return rig::run_program(dir, "k40eedi-sim", "--fast --pager P " + args);
  }
  Bytes pager() const { return read_bytes(dir / "P"); }
  void save_file(const std::string& name, const Bytes& b) const { write_bytes(dir / name, b); }
};

TEST_F(Folder, EveryWritePathKeepsExactlyWhatThePagerHeld) {
  const Bytes before = uniform(0x3C, 1);
  const Bytes other = factory();
  struct Case {
    const char* name;
    std::string args;
    std::string kept;        // the backup file's bytes
    const char* extension;
    const char* command;     // the index's command column
    const char* mark;
  } cases[] = {
      // 0x3C everywhere is no image the editor made; arrays of 1 bits are no blank decoder.
      {"--write", "--write F.CFG", std::string(before.begin(), before.end()), ".CFG",
       "'--write F.CFG", "checksum error"},
      {"--restore of a configuration", "--restore F.CFG", std::string(before.begin(), before.end()),
       ".CFG", "'--restore F.CFG", "checksum error"},
      {"--restore of arrays", "--restore A.TXT", arrays_of(before), ".TXT", "'--restore A.TXT", ""},
  };
  save_file("F.CFG", other);
  std::ofstream(dir / "A.TXT") << arrays_of(other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(backups);
    write_bytes(dir / "P", before);
    const rig::Outcome r = run("--backup-dir B " + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<fs::path> files = backups_in(backups);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(slurp(files[0]), c.kept);
    const std::string hash = k40::sha256_hex(reinterpret_cast<const std::uint8_t*>(c.kept.data()), c.kept.size());
    const std::string name = files[0].filename().string();
    // 20270103T142501Z-2004000-3fa9c1d2.CFG: UTC time, address 1, the hash's first 8 digits.
    EXPECT_EQ(name.size(), 16 + 1 + 7 + 1 + 8 + 4) << name;
    EXPECT_EQ(name.substr(15, 1), "Z");
    EXPECT_EQ(name.substr(25), hash.substr(0, 8) + c.extension);
    const csv::Parsed index = csv::parse(slurp(backups / k40::backup_index_name));
    ASSERT_TRUE(index.error.empty()) << index.error;
    ASSERT_EQ(index.records.size(), 2u);
    const std::vector<std::string>& line = index.records[1].fields;
    ASSERT_EQ(line.size(), 11u);
    EXPECT_EQ(line[1], "k40eedi-sim");
    EXPECT_EQ(line[2], c.command);
    EXPECT_EQ(line[3], "simulated");
    EXPECT_EQ(line[4], name.substr(17, 7));
    EXPECT_EQ(line[8], hash);
    EXPECT_EQ(line[9], name);
    EXPECT_EQ(line[10], c.mark);
    struct stat st {};
    ASSERT_EQ(::stat(backups.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
}

// Each pager of a series is kept before it is written, whatever it held.
TEST_F(Folder, EveryPagerOfASeriesIsKept) {
  save_file("T.CFG", factory());
  fs::create_directory(dir / "BOX");
  const Bytes held[2] = {uniform(0x3C, 1), uniform(0xFF, 0)};
  write_bytes(dir / "BOX/P1.BIN", held[0]);
  write_bytes(dir / "BOX/P2.BIN", held[1]);
  std::ofstream(dir / "L.csv") << "address.1.PN\n1004000\n1004008\n";
  const rig::Outcome r = rig::run_program(
      dir, "k40eedi-sim", "--fast --pagers BOX --backup-dir B --write-each T.CFG --units L.csv --log G.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> kept, want;
  for (const fs::path& f : backups_in(backups)) kept.push_back(slurp(f));
  for (const Bytes& b : held) want.emplace_back(b.begin(), b.end());
  std::sort(kept.begin(), kept.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kept, want);
  const csv::Parsed index = csv::parse(slurp(backups / k40::backup_index_name));
  ASSERT_EQ(index.records.size(), 3u);
  EXPECT_EQ(index.records[1].fields[2], "'--write-each T.CFG");
}

TEST_F(Folder, NoBackupReadsAndKeepsNothing) {
  write_bytes(dir / "P", uniform(0x3C, 1));
  save_file("F.CFG", factory());
  const rig::Outcome r = run("--no-backup --write F.CFG");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.err, "backup"));
  EXPECT_EQ(pager(), factory());
  EXPECT_EQ(run("--no-backup --backup-dir B --write F.CFG").status, 2);  // one or the other
}

TEST_F(Folder, ABackupThatCannotBeSavedStopsTheWriteBeforeThePagerIsWritten) {
  const Bytes before = uniform(0x3C, 1);
  save_file("F.CFG", factory());
  std::ofstream(dir / "A.TXT") << arrays_of(factory());
  save_file("NOTAFOLDER", {});
  for (const char* command : {"--write F.CFG", "--restore F.CFG", "--restore A.TXT"}) {
    SCOPED_TRACE(command);
    write_bytes(dir / "P", before);
    const rig::Outcome r = run(std::string("--backup-dir NOTAFOLDER/B ") + command);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "k40eedi-sim: write file error!: the backup of what the pager "
                                "holds could not be saved (cannot make the folder NOTAFOLDER/B: "
                                "Not a directory); nothing was written to the pager. Give "
                                "--backup-dir a folder you may write, or --no-backup"))
        << r.err;
    EXPECT_EQ(pager(), before);
  }
}

TEST_F(Folder, TheDefaultFolderIsUnderXdgStateHomeElseUnderHome) {
  save_file("F.CFG", factory());
  struct Case {
    const char* name;
    std::string environment;
    fs::path folder;
  } cases[] = {
      {"XDG_STATE_HOME", "XDG_STATE_HOME='" + (dir / "state").string() + "'",
       dir / "state/k40eedi/backups"},
      {"HOME, XDG_STATE_HOME not absolute", "XDG_STATE_HOME=relative HOME='" + (dir / "home").string() + "'",
       dir / "home/.local/state/k40eedi/backups"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / "P", uniform(0x3C, 1));
    const std::string cmd = "cd '" + dir.string() + "' && env " + c.environment + " '" K40_BINARY_DIR
                            "/k40eedi-sim' --fast --pager P --write F.CFG </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(backups_in(c.folder).size(), 1u);
  }
  EXPECT_FALSE(fs::exists(dir / "relative"));
}

// A restore writes the backup's bits as they are: no encoding, no checks, so that a blank pager
// comes back blank and a configuration with a wrong checksum keeps it.
TEST_F(Folder, ARestoreWritesTheBackupBitForBit) {
  const Bytes blank = uniform(0xFF, 0);
  Bytes odd = factory();
  odd[layout::checksum] ^= 0x55;                 // a checksum the load would refuse
  odd[layout::file_array3] ^= 1;                 // and a fixed bit of array 3 the build would set
  for (const Bytes* b : {&blank, static_cast<const Bytes*>(&odd)}) {
    SCOPED_TRACE(b == &blank ? "a blank pager" : "a checksum error");
    fs::remove_all(backups);
    write_bytes(dir / "P", factory());
    save_file("R.CFG", *b);
    const rig::Outcome r = run("--backup-dir B --restore R.CFG");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "restored R.CFG and verified"));
    EXPECT_EQ(pager(), *b);
    // And back from the backup the restore kept of what it replaced.
    const std::vector<fs::path> kept = backups_in(backups);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(run("--backup-dir B --restore '" + kept[0].string() + "'").status, 0);
    EXPECT_EQ(pager(), factory());
  }
  // An array backup changes the decoder's arrays alone.
  write_bytes(dir / "P", factory());
  std::ofstream(dir / "A.TXT") << arrays_of(blank);
  ASSERT_EQ(run("--no-backup --restore A.TXT").status, 0);
  Bytes want = factory();
  std::fill(want.begin() + layout::file_array1, want.end(), 0);
  EXPECT_EQ(pager(), want);
}

TEST_F(Folder, ARestoreRefusesWhatIsNoBackup) {
  const std::string row(38, '0');
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"369 bytes", std::string(369, '\xFF')},
      {"a digit 2", row + "\n" + row + "\n2" + row.substr(1) + "\n"},
      {"a row of 37", row + "\n" + row + "\n" + row.substr(1) + "\n"},
      {"no last line feed", row + "\n" + row + "\n" + row},
      {"four rows", row + "\n" + row + "\n" + row + "\n" + row + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / "P", factory());
    std::ofstream(dir / "X", std::ios::binary | std::ios::trunc) << c.text;
    const rig::Outcome r = run("--backup-dir B --restore X");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "X is not a backup")) << r.err;
    EXPECT_EQ(pager(), factory());
    EXPECT_FALSE(fs::exists(backups));
  }
}

TEST_F(Folder, TheIndexKeepsEveryLineAndGuardsItsCellsAgainstFormulas) {
  save_file("=1+1.CFG", factory());
  write_bytes(dir / "P", uniform(0xFF, 0));
  ASSERT_EQ(run("--backup-dir B --write =1+1.CFG").status, 0);
  ASSERT_EQ(run("--backup-dir B --write =1+1.CFG").status, 0);
  const csv::Parsed index = csv::parse(slurp(backups / k40::backup_index_name));
  ASSERT_EQ(index.records.size(), 3u);
  EXPECT_EQ(index.records[1].fields[10], "blank");
  EXPECT_EQ(index.records[2].fields[10], "");  // the second found what the first wrote
  EXPECT_EQ(index.records[2].fields[2], "'--write =1+1.CFG");
  EXPECT_EQ(backups_in(backups).size(), 2u);
}

// k40eedi-cfg diff shows what a write changed: of an array backup, the decoder entries.
TEST_F(Folder, DiffOfAnArrayBackupNamesTheEntriesThatDiffer) {
  Bytes file = factory();
  save_file("F.CFG", file);
  file[layout::file_array2 + 5] ^= 1;
  std::ofstream(dir / "A.TXT") << arrays_of(file);
  const rig::Outcome d = rig::run_program(dir, "k40eedi-cfg", "diff A.TXT F.CFG");
  EXPECT_EQ(d.status, 1) << d.err;
  EXPECT_EQ(d.out, "decoder array 2 entry 5: " + std::to_string(file[layout::file_array2 + 5]) +
                       " -> " + std::to_string(file[layout::file_array2 + 5] ^ 1) + "\n");
  const rig::Outcome same = rig::run_program(dir, "k40eedi-cfg", "diff A.TXT A.TXT");
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
}

}  // namespace
