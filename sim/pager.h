// The simulated pager on the adapter: its AT24C02 EEPROM and its PCF5001 decoder, both supplied
// from the adapter's power line (pin 12), with the faults that k40eedi-sim can give them, and its
// memory kept in a file between runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "40VK/layout.h"
#include "sim/adapter.h"
#include "sim/at24c02_model.h"
#include "sim/options.h"
#include "sim/pcf5001_model.h"

namespace sim {

// The pager's memory in the layout of a configuration file: the EEPROM's 256 bytes, then decoder
// arrays 1, 2 and 3 with one byte (0 or 1) per bit, bit 0 first.
inline constexpr std::size_t pager_memory_size = layout::file_size;
using PagerMemory = std::array<std::uint8_t, pager_memory_size>;

// Where the stuck-bits fault strikes: two bits of one EEPROM byte, stuck at the opposite of what
// the byte held when the fault was applied.
inline constexpr std::uint8_t stuck_address = 0x42;
inline constexpr std::uint8_t stuck_mask = 0x18;
// The slow-write fault's write cycle: longer than the driver's wait at every program speed
// (about 80 ms at the slowest).
inline constexpr std::uint64_t slow_write_cycle_ns = 100000000;
// The drop-out fault: the pager stops answering once this many pages have gone into the EEPROM.
inline constexpr unsigned drop_out_pages = 12;

// Both chips behind one adapter connection. The adapter sees the pager as one chip: every line
// change goes to the EEPROM and the decoder, after their supply has been brought in step with
// the adapter's power line, and each drives its own input line (pin 10 the EEPROM, pin 11 the
// decoder). An absent chip drives nothing, so its line stays at the empty adapter's level.
class Pager : public Chip {
 public:
  At24c02 eeprom;
  Pcf5001 decoder;

  // Puts the pager on the adapter (as its only chip) and follows its power line from then on.
  void attach(Adapter& adapter);
  // Gives the pager and the adapter the faults: no supply, a chip missing, stuck EEPROM bits, a
  // slow EEPROM write cycle, a connection that drops out during a write. Call after load(),
  // since stuck bits take the opposite of the loaded content.
  void apply(const Faults& faults);

  void load(const PagerMemory& memory);
  PagerMemory memory() const;

  // True once the drop-out fault has struck.
  bool dropped_out() const { return dropped_out_; }

  void lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) override;
  bool pin10(std::uint64_t t) override;
  bool pin11(std::uint64_t t) override;

 private:
  void follow_power();
  Adapter* adapter_ = nullptr;
  // The drop-out fault: pages written so far, and whether the pager has stopped answering. A
  // pager that has dropped out sees no line change and drives no line, like one whose clip has
  // come loose; it stays so for the rest of the run.
  unsigned drop_out_after_ = 0;  // 0: never
  unsigned pages_written_ = 0;
  bool dropped_out_ = false;
};

// The pager file of a run, locked from the start of the run until the save at its end has
// replaced it, so that a second program on the same file is refused instead of losing one run's
// writes. The lock is flock(2) on the file itself: a lock file beside it would be a name that
// another user of a shared folder could plant. A save replaces the file by a new one (a new
// inode), so the new file is locked before it takes the name and the old one only released
// after; a program that opened the old file and got its lock once it was released sees that the
// name holds another file by then, and tries that one, which is locked. A link given as the name
// stays a link: the file it points to is the one read, locked and replaced.
class PagerFile {
 public:
  PagerFile() = default;
  ~PagerFile();
  PagerFile(const PagerFile&) = delete;
  PagerFile& operator=(const PagerFile&) = delete;

  // Opens and locks the pager file at `path` and reads it; a missing file is created with
  // `factory`, which is then the content. Returns an empty string on success, else a message
  // naming the file and the fault (in use by another program, cannot be read or created, not a
  // regular file, not 370 bytes, a decoder array byte other than 0 or 1); the file is left
  // untouched then. `created` tells whether the file was made.
  std::string open(const std::string& path, const PagerMemory& factory, PagerMemory& memory,
                   bool& created);
  // Replaces the file with `memory`, whole or not at all, the new file locked in its turn.
  // Returns an empty string on success, else a message naming the file and the reason. The save
  // goes by name, so it is refused when the name no longer holds the file locked (another
  // program replaced it, or put a link or a file of its own in its place): that file is not
  // this run's to replace.
  std::string save(const PagerMemory& memory);
  // Whether the last save was refused because the name holds another file.
  bool replaced() const { return replaced_; }
  // Lets the file go: another program may take it from now on.
  void close();
  // Whether the last open failed because another program holds the file's lock.
  bool busy() const { return in_use_; }

 private:
  std::string path_;
  int fd_ = -1;  // the locked file
  bool in_use_ = false;
  bool link_ = false;  // the name was a symbolic link when the file was opened
  bool replaced_ = false;
};

// A pager file read (and, when missing, created) without keeping it: PagerFile::open, released
// at once.
std::string read_pager_file(const std::string& path, const PagerMemory& factory,
                            PagerMemory& memory, bool& created);

// Writes the pager file safely: the content goes into a new file in the same directory, which
// then replaces the old one, so an interrupted write never leaves a cut-short pager file.
// Returns an empty string on success, else a message naming the file and the reason.
std::string write_pager_file(const std::string& path, const PagerMemory& memory);

// Whether write_pager_file could replace the pager file that exists at `path`: the file and its
// folder must both be writable. Returns an empty string, else a message naming the file.
std::string check_pager_file_writable(const std::string& path);

}  // namespace sim
