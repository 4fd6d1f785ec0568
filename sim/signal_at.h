// A signal raised at a chosen event on the adapter's lines, so that a test can stop the program at
// an exact point of a transfer instead of at a moment that depends on timing: the third rise of
// mhz_enable, say, or the acknowledge clock of the 40th data byte of the EEPROM's page writes.
//
// Written as "SIGNAL:EVENT:N": SIGNAL is TERM, HUP, INT, QUIT, USR1, USR2, ALRM or TSTP (or a
// number); EVENT is a line and an edge, "LINE-rise" or "LINE-fall", with LINE one of reset, SCL,
// SDA (the adapter's SDA driver), clock, data_enable, write_data, mhz_enable, p09, p16; or
// "page-byte", the ninth (acknowledge) clock of a data byte of a page write. N counts the events
// from 1. Example: TERM:mhz_enable-rise:3.
#pragma once

#include <cstdint>
#include <string>

#include "sim/adapter.h"

namespace sim {

struct SignalAt {
  int signal = 0;
  bool page_byte = false;  // else a line's edge
  const adapter::Line* line = nullptr;  // an output line
  bool rising = true;
  unsigned count = 0;
};

// Parses the text. Returns an empty string on success, else a message naming what is wrong.
std::string parse_signal_at(const std::string& text, SignalAt& at);

// Watches the lines as a chip on the adapter that drives nothing, and raises the signal once, in
// the port write that makes the chosen event happen.
class SignalTrigger : public Chip {
 public:
  explicit SignalTrigger(const SignalAt& at) : at_(at) {}
  void lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) override;
  bool fired() const { return fired_; }

 private:
  void event();
  void bus(bool scl, bool sda);

  SignalAt at_;
  unsigned seen_ = 0;
  bool fired_ = false;
  std::uint8_t data_ = 0;  // the lines at the last change; a fresh adapter's latches are all 0
  std::uint8_t control_ = 0;
  // The page writes, decoded from SCL and the adapter's SDA as a logic analyser would.
  bool in_frame_ = false;
  bool writing_ = false;
  int bit_ = 0;            // clocks of the present byte so far, the acknowledge being the ninth
  int byte_ = 0;           // bytes since the start: control byte, word address, data
  std::uint8_t shift_ = 0;
};

}  // namespace sim
