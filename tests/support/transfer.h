// The adapter sequences of a whole pager transfer, as the editor's write and read commands run
// them (the decoder's reset, the bus bracket, the EEPROM image and the three decoder arrays), for
// tests that put the bytes in place themselves.
#pragma once

#include <cstdint>

#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"

namespace rig {

inline void no_report(std::uint8_t) {}

// databufout and warray1-warray3 into the pager.
inline void send_to_pager() {
  seq_send(no_report);
  release_pin();
}

// The pager into databufin and rarray1-rarray3.
inline void read_from_pager() {
  seq_receive(no_report);
  release_pin();
}

// The write with its read-back inside the same bus bracket, as F1 runs it.
inline void send_and_read_back() {
  seq_send(no_report);
  rd_page(0);
  rd_arrays();
  release_pin();
}

}  // namespace rig
