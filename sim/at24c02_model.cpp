#include "sim/at24c02_model.h"

#include <cstdio>
#include <string>

namespace sim {

void At24c02::stick(std::uint8_t address, std::uint8_t mask, std::uint8_t value) {
  stuck_mask_[address] = mask;
  stuck_value_[address] = static_cast<std::uint8_t>(value & mask);
  memory[address] = cell(address);
}

std::uint8_t At24c02::cell(std::uint8_t address) const {
  return static_cast<std::uint8_t>((memory[address] & ~stuck_mask_[address]) |
                                   stuck_value_[address]);
}

bool At24c02::pin10(std::uint64_t t) {
  (void)t;
  return !(drive_low_ && present && powered);
}

void At24c02::lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) {
  (void)control;
  const bool scl = (data & line_scl) != 0;
  const bool sda_adapter = (data & line_sda) != 0;
  const bool together = scl != scl_ && sda_adapter != sda_adapter_;
  sda_adapter_ = sda_adapter;
  if (!present || !powered || (data & line_reset) != 0) {
    let_go();
    scl_ = scl;
    sda_ = sda_adapter;
    return;
  }
  const bool listening = !busy(t);
  if (!listening) {  // the write cycle: the bus is ignored
    phase_ = Phase::idle;
    drive_low_ = false;
    loaded_ = 0;
  }
  const bool sda = sda_adapter && !drive_low_;
  // A clock edge; an SDA change in the same write is a data change, not a condition.
  Edge edge = Edge::none;
  if (scl != scl_)
    edge = scl ? Edge::rising : Edge::falling;
  else if (scl && sda != sda_)
    edge = sda ? Edge::stop : Edge::start;

  if (listening) judge(t, edge, together);
  watch_write_cycle(t, edge, sda);
  if (listening) {
    switch (edge) {
      case Edge::rising: clock_rising(sda); break;
      case Edge::falling: clock_falling(); break;
      case Edge::start: start(); break;
      case Edge::stop: stop(t); break;
      case Edge::none: break;
    }
  }
  // A falling clock may have changed what the chip drives.
  remember(t, edge, sda_adapter && !drive_low_);
  scl_ = scl;
}

// The bus is not the adapter's: drop the transfer, release SDA, forget the edges seen.
void At24c02::let_go() {
  phase_ = Phase::idle;
  drive_low_ = false;
  loaded_ = 0;
  watching_ = false;
  scl_rose_ = scl_fell_ = sda_changed_ = start_at_ = stop_at_ = never;
}

bool At24c02::own_address(std::uint8_t control_byte) const {
  return (control_byte & 0xFE) == (0xA0 | ((address_pins & 0x07) << 1));
}

// The data sheet's rules, held against one write of the lines before the chip acts on it.
void At24c02::judge(std::uint64_t t, Edge edge, bool together) {
  using Kind = Violation::Kind;
  if (together)
    violations.add(t, Kind::scl_sda_together,
                   "SCL and SDA changed in one port write; the chip cannot tell which came first");
  switch (edge) {
    case Edge::rising:
      at_least(t, scl_fell_, scl_low_min_ns, Kind::scl_low, "SCL low");
      // Only a bit that the adapter sends. An SDA change in this same write is measured from the
      // change before it: the write itself is reported above.
      if (phase_ == Phase::receive || phase_ == Phase::master_ack)
        at_least(t, sda_changed_, data_setup_min_ns, Kind::data_setup,
                 "data set-up (SDA change to SCL rising)");
      break;
    case Edge::falling:
      at_least(t, scl_rose_, scl_high_min_ns, Kind::scl_high, "SCL high");
      at_least(t, start_at_, start_hold_min_ns, Kind::start_hold,
               "start hold (start to SCL falling)");
      break;
    case Edge::start:
      if (inside_byte())
        violations.add(t, Kind::condition_in_byte, "start condition " + where_in_byte());
      at_least(t, stop_at_, bus_free_min_ns, Kind::bus_free, "bus free (stop to start)");
      at_least(t, scl_rose_, start_setup_min_ns, Kind::start_setup,
               "start set-up (SCL rising to start)");
      break;
    case Edge::stop:
      if (inside_byte())
        violations.add(t, Kind::condition_in_byte, "stop condition " + where_in_byte());
      at_least(t, scl_rose_, stop_setup_min_ns, Kind::stop_setup,
               "stop set-up (SCL rising to stop)");
      break;
    case Edge::none:
      break;
  }
}

void At24c02::at_least(std::uint64_t t, std::uint64_t since, std::uint64_t min_ns,
                       Violation::Kind kind, const char* what) {
  if (since == never || t - since >= min_ns) return;
  violations.add(t, kind,
                 std::string(what) + " " + duration_text(t - since) + ", at least " +
                     duration_text(min_ns));
}

// A start or stop is in place only between bytes: on the first clock of a byte that the chip
// receives (the chip has taken that clock's rising edge as bit 7 when SDA moves), or once a read
// has ended with no acknowledge.
bool At24c02::inside_byte() const {
  switch (phase_) {
    case Phase::idle: return false;
    case Phase::receive: return bits_ > 1;
    case Phase::ack:
    case Phase::send:
    case Phase::master_ack: return true;
  }
  return false;
}

std::string At24c02::where_in_byte() const {
  switch (phase_) {
    case Phase::receive:
      return "after " + std::to_string(bits_ - 1) + " of the 8 bits of a byte to the chip";
    case Phase::ack: return "on the clock of the chip's acknowledge";
    case Phase::send:
      return "after " + std::to_string(bits_) + " of the 8 bits of a byte from the chip";
    case Phase::master_ack: return "on the clock of the adapter's acknowledge";
    case Phase::idle: break;
  }
  return "between bytes";
}

// During the write cycle the chip takes nothing, but a start followed by its own device address
// shows that the adapter did not wait for the cycle to end. The byte may end after the cycle.
void At24c02::watch_write_cycle(std::uint64_t t, Edge edge, bool sda) {
  switch (edge) {
    case Edge::start:
      watching_ = busy(t);
      watch_bits_ = 0;
      watch_shift_ = 0;
      watch_start_ = t;
      break;
    case Edge::stop:
      watching_ = false;
      break;
    case Edge::rising:
      if (!watching_) break;
      watch_shift_ = static_cast<std::uint8_t>((watch_shift_ << 1) | (sda ? 1 : 0));
      if (++watch_bits_ < 8) break;
      watching_ = false;
      if (own_address(watch_shift_)) {
        char control[8];
        std::snprintf(control, sizeof control, "0x%02X", watch_shift_);
        violations.add(t, Violation::Kind::write_cycle,
                       std::string("start and device address ") + control + " " +
                           duration_text(watch_start_ - cycle_began_) + " into the " +
                           duration_text(write_cycle_ns) + " write cycle; the chip ignored them");
      }
      break;
    case Edge::falling:
    case Edge::none:
      break;
  }
}

void At24c02::remember(std::uint64_t t, Edge edge, bool sda) {
  if (sda != sda_) sda_changed_ = t;
  sda_ = sda;
  switch (edge) {
    case Edge::rising: scl_rose_ = t; break;
    case Edge::falling:
      scl_fell_ = t;
      start_at_ = never;
      break;
    case Edge::start:
      start_at_ = t;
      stop_at_ = never;
      break;
    case Edge::stop: stop_at_ = t; break;
    case Edge::none: break;
  }
}

void At24c02::start() {
  phase_ = Phase::receive;
  expect_ = Expect::control;
  reading_ = false;
  drive_low_ = false;
  bits_ = 0;
  shift_ = 0;
  loaded_ = 0;  // the write cycle begins only at a stop
}

void At24c02::stop(std::uint64_t t) {
  if (!reading_ && expect_ == Expect::data && loaded_ != 0) {
    const std::uint8_t base = static_cast<std::uint8_t>(pointer_ & 0xF8);
    for (int k = 0; k < 8; ++k) {
      if ((loaded_ & (1u << k)) == 0) continue;
      const auto address = static_cast<std::uint8_t>(base | k);
      memory[address] = page_[k];
      memory[address] = cell(address);
    }
    cycle_began_ = t;
    busy_until_ = t + write_cycle_ns;
  }
  loaded_ = 0;
  phase_ = Phase::idle;
  expect_ = Expect::control;
  drive_low_ = false;
}

void At24c02::clock_rising(bool sda) {
  if (phase_ == Phase::receive) {
    shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda ? 1 : 0));
    ++bits_;
  } else if (phase_ == Phase::master_ack) {
    master_acked_ = !sda;
  }
}

void At24c02::clock_falling() {
  switch (phase_) {
    case Phase::idle:
      break;
    case Phase::receive:
      if (bits_ == 8) byte_received(shift_);
      break;
    case Phase::ack:
      drive_low_ = false;
      if (reading_) {
        send_next();
      } else {
        phase_ = Phase::receive;
        bits_ = 0;
        shift_ = 0;
      }
      break;
    case Phase::send:
      if (++bits_ == 8) {
        drive_low_ = false;  // the ninth clock is the adapter's
        master_acked_ = false;
        phase_ = Phase::master_ack;
      } else {
        drive_low_ = ((out_ >> (7 - bits_)) & 1) == 0;
      }
      break;
    case Phase::master_ack:
      if (master_acked_)
        send_next();
      else
        phase_ = Phase::idle;  // no acknowledge: wait for a stop or a start
      break;
  }
}

void At24c02::byte_received(std::uint8_t value) {
  switch (expect_) {
    case Expect::control:
      if (!own_address(value)) {
        phase_ = Phase::idle;  // another device's address
        return;
      }
      reading_ = (value & 0x01) != 0;
      expect_ = Expect::word_address;
      break;
    case Expect::word_address:
      pointer_ = value;
      loaded_ = 0;
      expect_ = Expect::data;
      break;
    case Expect::data: {
      const int k = pointer_ & 0x07;
      page_[k] = value;
      loaded_ = static_cast<std::uint8_t>(loaded_ | (1u << k));
      pointer_ = static_cast<std::uint8_t>((pointer_ & 0xF8) | ((pointer_ + 1) & 0x07));
      break;
    }
  }
  phase_ = Phase::ack;
  drive_low_ = true;
}

void At24c02::send_next() {
  out_ = cell(pointer_);
  pointer_ = static_cast<std::uint8_t>(pointer_ + 1);
  bits_ = 0;
  phase_ = Phase::send;
  drive_low_ = (out_ & 0x80) == 0;
}

}  // namespace sim
