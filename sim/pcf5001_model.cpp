/*
 * Turns line changes into a serial transfer that reads or programs the arrays. lines() compares
 * each new data byte with the previous one and passes clock edges and pulse ends to
 * clock_rising(), clock_falling() and pulse_ended(), which move state_ and count_. pin11() only
 * reports the state these leave behind, so changes must arrive in the order they happen.
 */
#include "sim/pcf5001_model.h"

namespace sim {

void Pcf5001::lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) {
  // The old byte is saved for edge detection. data_ is updated even while the chip is off or in
  // reset, so no stale edge appears when it listens again.
  const std::uint8_t was = data_;
  data_ = data;
  control_ = control;
  if (!present || !powered) {
    abandon();
    pulse_on_ = false;
    return;
  }
  if ((data & line_p09) == 0 && (control & line_p16) != 0) {  // held in reset
    abandon();
    pulse_on_ = false;
    return;
  }

  const bool clock_was = (was & line_clock) != 0, clock_is = (data & line_clock) != 0;
  const bool wd_was = (was & line_write_data) != 0, wd_is = (data & line_write_data) != 0;
  const bool mhz_was = (was & line_mhz_enable) != 0, mhz_is = (data & line_mhz_enable) != 0;

  if (clock_was && clock_is && wd_was && !wd_is) {  // start
    state_ = State::header;
    count_ = 0;
    arrayno_ = 0;
    return;
  }
  if (!clock_was && clock_is) clock_rising(wd_is);
  if (clock_was && !clock_is) clock_falling();
  if (!mhz_was && mhz_is) {
    pulse_on_ = true;
    pulse_start_ = t;
  }
  // pulse_on_ is cleared by reset or loss of power, so a pulse cut off that way is not measured
  // when the line falls.
  if (mhz_was && !mhz_is && pulse_on_) {
    pulse_on_ = false;
    const std::uint64_t length = t - pulse_start_;
    if (length < min_pulse_ns)
      violations.add(t, Violation::Kind::short_pulse,
                     "programming pulse on mhz_enable " + duration_text(length) + ", at least " +
                         duration_text(min_pulse_ns));
    pulse_ended(length);
  }
}

void Pcf5001::clock_rising(bool bit) {
  switch (state_) {
    case State::header:
      if (count_ == 0)
        read_ = bit;
      else
        arrayno_ = arrayno_ * 2 + (bit ? 1u : 0u);
      // Header bits 1, 1, 0 mean a read of array 2: arrayno_ goes 0, 1, 2.
      if (++count_ < 3) return;
      if (arrayno_ == 0) {
        state_ = State::ignore;
      } else if (read_) {
        state_ = State::read_turn;
        count_ = 0;
      } else {
        state_ = State::write;
        count_ = 0;
        first_pulse_seen_ = false;
        first_pulse_ok_ = false;
      }
      return;
    case State::read_turn:
      count_ = 1;  // the turn-around pulse has begun
      return;
    case State::write:
      if (count_ == 0 && !first_pulse_seen_) {  // the first programming pulse is missing
        state_ = State::ignore;
        return;
      }
      // 39 is the 0 bit plus 38 data bits. Stopping here also keeps the latch_ index below within
      // 0 to 37.
      if (count_ == 39) {  // the second programming pulse is missing
        state_ = State::ignore;
        return;
      }
      if (count_ >= 1) latch_[count_ - 1] = bit ? 1 : 0;  // count 0 is the 0 bit
      ++count_;
      return;
    default:
      return;
  }
}

void Pcf5001::clock_falling() {
  // The fall of the third header clock arrives with count_ still 0 and must not start the output.
  if (state_ == State::read_turn && count_ == 1) {
    state_ = State::read_out;
    out_bit_ = 0;
  } else if (state_ == State::read_out) {
    if (++out_bit_ == 38) state_ = State::ignore;
  }
}

void Pcf5001::pulse_ended(std::uint64_t length) {
  if (state_ != State::write) return;
  const bool ok = length >= min_pulse_ns;
  if (count_ == 0 && !first_pulse_seen_) {
    first_pulse_seen_ = true;
    first_pulse_ok_ = ok;
    return;
  }
  // Data waits in latch_ until this point, so an abandoned write leaves the array untouched.
  // arrayno_ is 1 to 3 here because the header discards 0.
  if (count_ == 39 && first_pulse_ok_ && ok) {
    std::uint8_t* to = array[arrayno_ - 1];
    for (int i = 0; i < 38; ++i) to[i] = latch_[i];
  }
  state_ = State::ignore;  // stored, too short, or out of place: the write is over
}

bool Pcf5001::pin11(std::uint64_t t) {
  (void)t;
  if (!present || !powered || state_ != State::read_out) return true;
  if ((data_ & line_data_enable) != 0) return true;  // output driver off
  return array[arrayno_ - 1][out_bit_] != 1;          // low for a 1 bit
}

}  // namespace sim
