// Any keys at all through a whole program: the editor or the array programmer runs on the
// headless screen and the virtual clock against a simulated pager, with keys from a source, and
// the invariants (tests/support/invariants.h) are checked before every key and at every end. The
// fuzz targets and the soak drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/pager.h"
#include "tests/support/rig.h"

namespace rig {

enum class Personality { editor, programmer };

// The keys that type no character of their own: the cursor, page, function and command keys, the
// keypad's, and keys that both programs must ignore (other function keys, the grey cursor keys).
const std::vector<std::uint16_t>& special_keys();
// special_keys(), then the key of every ASCII character 0x01-0x7F (control characters as Ctrl
// with a key; platform::ascii_key).
const std::vector<std::uint16_t>& wild_keys();

// Where the keys come from: sets `key` and returns true, or returns false when there are no more.
using KeySource = std::function<bool(std::uint16_t& key)>;

struct RunCounts {
  unsigned long long keys = 0;       // keys handed to the program
  unsigned long long starts = 0;     // program starts
  unsigned long long writes_ok = 0;  // writes that showed "ok!", each checked against the pager
};

// Runs `who` on `rig` (its screen, adapter and virtual clock, with `pager` attached to the
// adapter) with keys from `source` until the source has no more. Each time the keys end the
// program (Esc then Y, or the key after a power error) it starts again from
// program_startvalues(); `before_start`, when given, runs before every start with the number of
// the start (from 0) and may change the pager. Two kinds of key are never typed: Ctrl-C, and '/'
// into a file name, so that every file a save makes stays in the current directory.
// Returns an empty string when every invariant held, else what broke and at which key.
std::string run_keys(Personality who, Rig& rig, sim::Pager& pager, const KeySource& source,
                     RunCounts& counts,
                     const std::function<void(unsigned long long start)>& before_start = {});

}  // namespace rig
