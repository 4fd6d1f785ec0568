// What the fuzz targets share: the scratch directory they work in, the keys that input bytes
// stand for, and the report of a broken invariant. Each target defines the two libFuzzer entry
// points; fuzz/replay.cpp runs the same targets over files without libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cfgtext.h"
#include "tests/support/keyrun.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Makes the scratch directory (once per process) and, unless the command line names one, points
// libFuzzer's -artifact_prefix at the directory the fuzzer was started in, so that a crash found
// while the target works in the scratch directory is kept where the user looks for it.
void initialize(int* argc, char*** argv);

// Runs the rest of the input inside the scratch directory, which it leaves empty: typed file names
// are relative to the current directory.
class InScratch {
 public:
  InScratch();
  ~InScratch();
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;
};

// Reports a broken invariant on stderr and aborts, which libFuzzer records as a crash.
[[noreturn]] void fail(const std::string& what);

// The input as keys: a byte 0x00-0x7F types its ASCII character (control characters as Ctrl with
// a key: 0x0D Enter, 0x1B Esc, 0x08 Backspace, 0x09 Tab), a byte 0x80-0xEF is special key
// (byte - 0x80) of rig::special_keys() (taken modulo their number), and a byte 0xF0-0xFF takes
// the next two bytes as a raw BIOS code, scan code first.
class KeyBytes {
 public:
  KeyBytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool next(std::uint16_t& key);

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// The key targets: the first byte chooses the simulated pager's faults (a byte below 0x40 gives
// the faults of its bits: 0 no power, 1 no EEPROM, 2 no decoder, 3 stuck bits, 4 slow write,
// 5 drop-out; any other byte a sound pager), the rest are keys for `who`.
void run_keys(rig::Personality who, const std::uint8_t* data, std::size_t size);

// The two libFuzzer entry points of a key target for `who`, the one line such a target holds.
#define K40_FUZZ_KEY_TARGET(who)                                                    \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                    \
    fuzz::initialize(argc, argv);                                                   \
    return 0;                                                                       \
  }                                                                                 \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    fuzz::run_keys(who, data, size);                                                \
    return 0;                                                                       \
  }

// What k40eedi-cfg built (import, set): unless refused with a reason, a file that passes the
// editor's load checks and that shows and imports again as the same bytes. `what` names the
// command in the report.
void expect_sound(const cfgtext::Built& built, const std::string& what);

}  // namespace fuzz
