// The data and control registers as the drivers last wrote them, kept by every adapter: the PC
// port's latches cannot be read back reliably, and the other adapters (an FT232H, a GPIO chip,
// the simulated one) have no registers at all. A back end reads the status register from its
// lines and, after each write, brings its outputs to what the latch holds.
#pragma once

#include <cstdint>

#include "console/adapter_lines.h"
#include "console/platform.h"

namespace platform {

class LatchedPort : public PortBackend {
 public:
  std::uint8_t data = 0;     // the data register's latch
  std::uint8_t control = 0;  // the control register's latch

  // The data and control registers from the latch, the status register from the lines; any
  // other port reads as a floating bus.
  std::uint8_t in(std::uint16_t reg) override;
  // A write to the data or control register is latched, then the outputs follow it; one to the
  // status register changes no line. Either way the back end returns the time from which the
  // next delay counts.
  std::uint64_t out(std::uint16_t reg, std::uint8_t value) override;

  // The latch at the rest levels of every output line.
  void latch_rest() {
    data = adapter::rest_of(adapter::data_register);
    control = adapter::rest_of(adapter::control_register);
  }

 protected:
  virtual std::uint8_t read_status() = 0;
  // Called after every write: `reg` the register written, `changed` its bits that changed (0 for
  // the status register). Returns the time at which the lines have the latch's levels.
  virtual std::uint64_t follow(std::uint16_t reg, std::uint8_t changed) = 0;
};

}  // namespace platform
