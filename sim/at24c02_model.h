// The simulated AT24C02 of the pager: a two-wire serial EEPROM of 256 bytes in pages of 8, on the
// adapter lines SCL (D1) and SDA (D2 out, pin 10 in).
//
// The chip is a state machine fed with every line change and its time (from the running clock,
// real or virtual), as the published device behaves:
//
// - SDA as the chip sees it is the bus line: the wired AND of the adapter's SDA driver and the
//   chip's own. SDA falling while SCL is high is a start condition, SDA rising while SCL is high
//   a stop condition; both are taken in any state. A data bit is taken on the rising SCL edge, and
//   the chip changes what it drives on SDA only after a falling SCL edge.
// - After a start the chip takes a device address byte, 1010 A2 A1 A0 and the read/write bit
//   (the address pins are `address_pins`, 0 on the pager). It acknowledges its own address by
//   pulling SDA low for the ninth clock; any other address makes it ignore the bus until the next
//   start.
// - Write: the byte after the device address is the word address; each byte after that goes into
//   the page buffer at the word-address pointer and is acknowledged, and the pointer's low three
//   bits count up and wrap inside the 8-byte page, so a ninth byte overwrites the first. A stop
//   after at least one data byte starts the write cycle: the received bytes go into the memory
//   and for `write_cycle_ns` the chip ignores the bus altogether, so it acknowledges nothing. A
//   stop right after the word address (a dummy write) only sets the pointer; a start before the
//   stop drops the received bytes.
// - Read: the chip sends the byte at the pointer, bit 7 first, and the pointer counts up over the
//   whole memory (255 wraps to 0). The adapter's acknowledge asks for the next byte; no
//   acknowledge ends the read, and the chip releases SDA and waits for a stop or a start.
// - While the adapter's reset line (D0) is high the bus belongs to the pager, not the adapter:
//   the chip ignores SCL and SDA, drops any transfer in progress and releases SDA.
//
// Violations: the chip also judges the adapter, as a protocol decoder would, and lists in
// `violations` every rule that a line change breaks while it listens (powered, present, reset
// low, no write cycle running): SCL and SDA changed by one port write (taken as a clock edge with
// a data change); a start or stop inside a byte, where a data bit or an acknowledge is due; and
// the 5 V timing of the data sheet's 400 kHz column (the limits below). Durations are measured
// only between edges the chip saw since it last began to listen. During the write cycle the chip
// judges nothing, but it notices a start followed by its own device address and lists that: the
// adapter did not wait for the write cycle.
//
// Faults: `present` false is a pager without the EEPROM, `powered` false an EEPROM without supply
// (the pager keeps it in step with the adapter's power line). Either way the chip ignores the
// bus and never drives SDA, so pin 10 shows only the adapter's own SDA line; the memory keeps its
// content. stick() makes bits of a byte stuck, and a `write_cycle_ns` longer than the driver's
// wait makes the next page arrive while the chip is still busy.
#pragma once

#include <cstdint>
#include <string>

#include "sim/adapter.h"
#include "sim/violations.h"

namespace sim {

class At24c02 : public Chip {
 public:
  std::uint8_t memory[256] = {};  // the chip's content, word address i in entry i
  std::uint64_t write_cycle_ns = 5000000;
  bool present = true;
  bool powered = true;
  std::uint8_t address_pins = 0;  // A2 A1 A0
  Violations violations;

  // The shortest times the chip needs at 5 V (the 400 kHz column of the data sheet).
  static constexpr std::uint64_t scl_low_min_ns = 1200;
  static constexpr std::uint64_t scl_high_min_ns = 600;
  static constexpr std::uint64_t bus_free_min_ns = 1200;    // from a stop to the next start
  static constexpr std::uint64_t start_hold_min_ns = 600;   // from a start to SCL falling
  static constexpr std::uint64_t start_setup_min_ns = 600;  // from SCL rising to a start
  static constexpr std::uint64_t data_setup_min_ns = 100;   // from SDA changing to SCL rising
  static constexpr std::uint64_t stop_setup_min_ns = 600;   // from SCL rising to a stop

  // From now on the bits of `mask` in the byte at `address` always read as the same bits of
  // `value`, whatever is written there (also through `memory`).
  void stick(std::uint8_t address, std::uint8_t mask, std::uint8_t value);
  // What a read of `address` gives: the memory with its stuck bits.
  std::uint8_t cell(std::uint8_t address) const;
  // True while a write cycle is running at time t.
  bool busy(std::uint64_t t) const { return t < busy_until_; }

  void lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) override;
  bool pin10(std::uint64_t t) override;

 private:
  enum class Phase { idle, receive, ack, send, master_ack };
  enum class Expect { control, word_address, data };
  // What one write of the lines is on the bus.
  enum class Edge { none, rising, falling, start, stop };
  static constexpr std::uint64_t never = ~std::uint64_t{0};  // no such edge since listening began

  void let_go();
  bool own_address(std::uint8_t control_byte) const;
  void judge(std::uint64_t t, Edge edge, bool together);
  void at_least(std::uint64_t t, std::uint64_t since, std::uint64_t min_ns, Violation::Kind kind,
                const char* what);
  bool inside_byte() const;
  std::string where_in_byte() const;
  void watch_write_cycle(std::uint64_t t, Edge edge, bool sda);
  void remember(std::uint64_t t, Edge edge, bool sda);

  void start();
  void stop(std::uint64_t t);
  void clock_rising(bool sda);
  void clock_falling();
  void byte_received(std::uint8_t value);
  void send_next();

  Phase phase_ = Phase::idle;
  Expect expect_ = Expect::control;
  bool reading_ = false;
  bool drive_low_ = false;     // the chip pulls SDA low
  bool scl_ = false;           // the bus at the last change; a fresh adapter's latches are all 0
  bool sda_ = false;
  bool sda_adapter_ = false;   // the adapter's own SDA driver at the last change
  int bits_ = 0;               // bits taken or sent of the current byte
  std::uint8_t shift_ = 0;     // the byte being taken
  std::uint8_t out_ = 0;       // the byte being sent
  bool master_acked_ = false;
  std::uint8_t pointer_ = 0;   // the word-address pointer
  std::uint8_t page_[8] = {};  // the page buffer of a write
  std::uint8_t loaded_ = 0;    // which entries of page_ hold a received byte
  std::uint64_t busy_until_ = 0;
  std::uint64_t cycle_began_ = 0;

  // When the chip last saw each edge, for the timing rules; a start is forgotten once SCL falls,
  // a stop once a start follows.
  std::uint64_t scl_rose_ = never, scl_fell_ = never, sda_changed_ = never;
  std::uint64_t start_at_ = never, stop_at_ = never;

  // A start seen during the write cycle, and the bits of the byte after it.
  bool watching_ = false;
  int watch_bits_ = 0;
  std::uint8_t watch_shift_ = 0;
  std::uint64_t watch_start_ = 0;
  std::uint8_t stuck_mask_[256] = {};
  std::uint8_t stuck_value_[256] = {};
};

}  // namespace sim
