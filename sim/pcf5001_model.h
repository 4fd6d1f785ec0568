// The simulated PCF5001 decoder of the pager: three arrays of 38 bits in its EEPROM, reached over
// its serial interface on the adapter lines clock, write_data, data_enable, mhz_enable, p09 and
// p16, with its data output on pin 11.
//
// The chip is a small state machine fed with every line change and its time (from the running
// clock, real or virtual):
//
// - Reset: while p09 is low and p16 is high the chip is held in reset; it drops any transfer in
//   progress and releases pin 11. It listens again once either line is back.
// - Start: write_data falling while clock is high begins a transfer, in any state.
// - Header: three bits taken on the rising clock edges: 1 to read or 0 to write, then the high and
//   the low bit of the array number (1-3). Array number 0 makes the chip ignore the transfer.
// - Read: one turn-around pulse; from its falling edge on the chip presents bit 0 on pin 11, and
//   each further falling clock edge moves it to the next bit, so the adapter samples each bit
//   while clock is low, before the pulse that follows. After 38 bits the output is off again.
//   The output driver is enabled only while data_enable is low. Pin 11 is driven LOW for a 1 bit
//   and released (high, through the adapter's pull-up) for a 0 bit: the port shows pin 11
//   inverted in status bit 7, so the adapter reads a 1 bit as 1.
// - Write: a first programming pulse on mhz_enable, one 0 bit, 38 data bits taken on the rising
//   clock edges (entry 0 first), then a second programming pulse. The bits are stored when the
//   second pulse ends, and only if both pulses lasted at least min_pulse_ns; otherwise the array
//   keeps its old content. A pulse at any other point, a missing pulse, a reset or a new start
//   abandons the write. The bits that close a transfer are ignored.
//
// Violations: a programming pulse shorter than min_pulse_ns, seen from its start to its end while
// the chip listens (present, powered, not held in reset), goes into `violations` with its length,
// wherever in a transfer it comes.
//
// Faults: `present` false is an adapter without a decoder; `powered` false is a decoder without
// supply (the pager keeps it in step with the adapter's power line). Either way the chip ignores
// its lines and leaves pin 11 released; an unpowered chip forgets any transfer in progress but
// keeps its arrays.
#pragma once

#include <cstdint>

#include "sim/adapter.h"
#include "sim/violations.h"

namespace sim {

class Pcf5001 : public Chip {
 public:
  // The chip's EEPROM: array[n - 1][i] is bit i of array n, 0 or 1.
  std::uint8_t array[3][38] = {};
  bool present = true;
  bool powered = true;
  // The shortest programming pulse that programs: 1 ms. The adapter's pulse is 11931 timer counts
  // (10 ms at the timer rate, 2.24 ms at the fastest software-loop speed), so every program speed
  // programs, and a pulse of less than about a tenth of the nominal length does not.
  std::uint64_t min_pulse_ns = 1000000;
  Violations violations;

  void lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) override;
  bool pin11(std::uint64_t t) override;

 private:
  enum class State { idle, header, read_turn, read_out, write, ignore };

  void abandon() { state_ = State::idle; }
  void clock_rising(bool bit);
  void clock_falling();
  void pulse_ended(std::uint64_t length);

  State state_ = State::idle;
  // The lines at the last change; a fresh adapter's latches are all 0.
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  std::uint64_t pulse_start_ = 0;
  bool pulse_on_ = false;

  int count_ = 0;         // header bits, or 0 bit and data bits of a write, taken so far
  bool read_ = false;     // the header's first bit
  unsigned arrayno_ = 0;  // the header's array number
  int out_bit_ = 0;       // the bit on pin 11 while reading
  bool first_pulse_seen_ = false;
  bool first_pulse_ok_ = false;
  std::uint8_t latch_[38] = {};
};

}  // namespace sim
