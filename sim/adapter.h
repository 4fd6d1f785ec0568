// The simulated programming adapter: the three parallel-port registers, the power line, and the
// chips of the simulated pager, which see only the adapter's lines and the time of each change.
#pragma once

#include <cstdint>
#include <vector>

#include "console/adapter_lines.h"
#include "console/batch.h"
#include "console/latch.h"
#include "console/platform.h"

namespace sim {

// The lines' masks in the data register, the control register (p16) and the status register,
// for the chips, which see the register bytes.
inline constexpr std::uint8_t line_reset = adapter::reset.mask(), line_scl = adapter::scl.mask(),
                              line_sda = adapter::sda.mask(), line_clock = adapter::clock.mask(),
                              line_data_enable = adapter::data_enable.mask(),
                              line_write_data = adapter::write_data.mask(),
                              line_mhz_enable = adapter::mhz_enable.mask(),
                              line_p09 = adapter::p09.mask(), line_p16 = adapter::p16.mask();
inline constexpr std::uint8_t status_power = adapter::power.mask(),
                              status_pin10 = adapter::sda_in.mask(),
                              status_pin11_inv = adapter::decoder_data.mask();

// A chip on the adapter. It follows the output lines and drives the input lines.
class Chip {
 public:
  virtual ~Chip() = default;
  // Called after every write to the data or control register, at time t (ns).
  virtual void lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) = 0;
  // What the chip drives on pin 10 (SDA, wired AND with the adapter's SDA line) and pin 11:
  // true for high or released.
  virtual bool pin10(std::uint64_t t) { (void)t; return true; }
  virtual bool pin11(std::uint64_t t) { (void)t; return true; }
};

// Watches every change of the lines, for a waveform trace.
class Watcher {
 public:
  virtual ~Watcher() = default;
  virtual void sample(std::uint64_t t, std::uint8_t data, std::uint8_t control,
                      std::uint8_t status) = 0;
};

// What connects and removes pagers as time goes on (a series' bench): told the time before every
// register access, and the lines of the data register that it changes.
class PagerChanger {
 public:
  virtual ~PagerChanger() = default;
  virtual void at(std::uint64_t t, std::uint8_t data_changes) = 0;
};

// The registers are the latch's (data, control); the status register is what the chips drive.
//
// Every batched routine runs twice (console/batch.h): a recording run on a virtual clock of its
// own, which the chips, the watcher and the bench never see, then the real run, which must do
// what the recording did. So every test on the simulated adapter finds a batched routine that an
// input steers, as the FT232H would, at no cost in time, and the chips see each batch once.
class Adapter : public platform::LatchedPort {
 public:
  bool power = true;             // pin 12: the pager's supply
  bool sda_open = false;         // pin 10 reads its pull-up whatever drives the bus
  std::vector<Chip*> chips;      // the simulated pager
  Watcher* watcher = nullptr;
  PagerChanger* bench = nullptr;

  std::uint8_t in(std::uint16_t port) override;
  std::uint8_t status();
  void batch(void (*routine)(void*), void* context) override;

 protected:
  std::uint8_t read_status() override { return recording() ? 0 : status(); }
  // The chips see the new levels at the time of the write, which it returns.
  std::uint64_t follow(std::uint16_t port, std::uint8_t changed) override;

 private:
  std::uint64_t now() { return platform::clock().now(); }
  static bool recording() { return platform::batch_run() == platform::BatchRun::recording; }
};

}  // namespace sim
