// The drivers' one way to move an adapter line: read the line's register, change its one bit and
// write the byte back, so that every other line of the register keeps its level.
#pragma once

#include <cstdint>

#include "console/adapter_lines.h"
#include "console/console.h"

namespace adapter {

inline void set_bit(const Line& l) {
  port_out(l.reg, static_cast<std::uint8_t>(port_in(l.reg) | l.mask()));
}
inline void clr_bit(const Line& l) {
  port_out(l.reg, static_cast<std::uint8_t>(port_in(l.reg) & ~l.mask()));
}
inline bool is_set(const Line& l) { return (port_in(l.reg) & l.mask()) != 0; }

}  // namespace adapter
