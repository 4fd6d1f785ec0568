// Program-wide state as test values: snapshots of the read side and of the configuration to
// compare before and after a command, and small helpers that set or show parts of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/image.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"

namespace rig {

using Bytes = std::vector<std::uint8_t>;

// The read side: what a read or a load fills, and what a refusal must give back exactly.
struct ReadSide {
  Bytes image, a1, a2, a3;
  static ReadSide now() {
    return {Bytes(databufin, databufin + 256), Bytes(rarray1, rarray1 + 38),
            Bytes(rarray2, rarray2 + 38), Bytes(rarray3, rarray3 + 38)};
  }
  bool operator==(const ReadSide&) const = default;
};

// Puts an arbitrary pattern on the read side, as if something had been read before.
inline void scribble_read_side() {
  for (int i = 0; i < 256; ++i) databufin[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (int i = 0; i < 38; ++i) {
    rarray1[i] = static_cast<std::uint8_t>(i % 3 == 0);
    rarray2[i] = static_cast<std::uint8_t>(i % 5 < 2);
    rarray3[i] = static_cast<std::uint8_t>(0xA0 + i);  // not even bits: any byte must survive
  }
}

// What was built goes to the read side, as a read of the pager or a load of the file gives it.
inline void built_to_read_side() {
  mov256(databufin, databufout);
  mov38(rarray1, warray1);
  mov38(rarray2, warray2);
  mov38(rarray3, warray3);
}

// The configuration items the tests change, as one comparable value.
struct Config {
  Bytes addr, boxes;
  std::string hello, tone;
  std::uint8_t cs = 0, lan = 0;
  static Config now() {
    const auto* a = reinterpret_cast<const std::uint8_t*>(address);
    const auto* p = reinterpret_cast<const std::uint8_t*>(pubbox);
    return {Bytes(a, a + sizeof address), Bytes(p, p + sizeof pubbox), hellomsg, msgtonea, charset,
            menulan};
  }
  bool operator==(const Config&) const = default;
};

// Sets the pager number of address `a` (0-3) to the seven digits `pn`.
inline void set_pn(int a, const char* pn) { std::memcpy(address[a].pn, pn, 8); }

// The first `count` entries of a bit array as '0' and '1', '?' for any other value.
inline std::string bits(const std::uint8_t* entries, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += entries[i] == 1 ? '1' : entries[i] == 0 ? '0' : '?';
  return s;
}

}  // namespace rig
