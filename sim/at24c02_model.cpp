#include "sim/at24c02_model.h"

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
  const bool listening = present && powered && (data & line_reset) == 0 && !busy(t);
  if (!listening) {
    phase_ = Phase::idle;
    drive_low_ = false;
    loaded_ = 0;
    scl_ = scl;
    sda_ = sda_adapter;
    return;
  }
  const bool sda = sda_adapter && !drive_low_;
  if (scl != scl_) {
    // A clock edge; an SDA change in the same write is a data change, not a condition.
    scl_ = scl;
    if (scl)
      clock_rising(sda);
    else
      clock_falling();
    sda_ = sda_adapter && !drive_low_;
    return;
  }
  if (scl && sda != sda_) {
    sda_ = sda;
    if (sda)
      stop(t);
    else
      start();
    return;
  }
  sda_ = sda;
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
      if ((value & 0xFE) != (0xA0 | ((address_pins & 0x07) << 1))) {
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
