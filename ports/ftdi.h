// The programming adapter on an FT232H (or the first interface of an FT2232H) through libftdi1,
// with the chip's MPSSE engine driving and sampling the adapter's lines as wired
// (ports/ftdi_wiring.h), behind the same three PC-style registers as the parallel port.
//
// A write to the data or control register becomes a "set data bits" command for the bus whose
// pins changed, and a wait becomes clock-only commands of the engine's clock: the device times
// the waits, and the back end is the program's clock, its time the device time queued so far.
// The queue is sent before each read of the status register, when it grows long, when the host
// runs too far ahead of the device, and before each key wait, so that the lines never wait in
// the queue while the program waits for the user. A read of the status register is a round
// trip: the queue, "read data bits" of ADBUS and Send Immediate, then the answer, which comes
// once the device has run all before it.
//
// The adapter is safe at every end: it is opened with every line at rest before any pin drives,
// and closed (whatever ended the program) with the queue purged and the lines at rest, left
// driven by the engine, never released to the chip's pull-ups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ports/ftdi_wiring.h"
#include "console/latch.h"
#include "console/platform.h"

namespace platform {

// The --port values that name an FT232H: "ftdi", "ftdi:SERIAL", "ftdi:VID:PID" (hexadecimal).
bool is_ftdi_port(const std::string& name);

struct FtdiDeviceInfo {
  int vendor = 0, product = 0;
  std::string serial;       // empty where the device gives none
  std::string description;  // the product string
  std::string error;        // why the strings could not be read (no permission); else empty
};

// The FT232H and FT2232H devices on the USB (0403:6014, 0403:6010). Returns an empty string, or
// the message when libftdi1 could not look; an empty list is no error.
std::string find_ftdi_devices(std::vector<FtdiDeviceInfo>& devices);
// One line each, as --list-ports shows them: ftdi:SERIAL, the description, VID:PID.
std::string describe_ftdi_devices(const std::vector<FtdiDeviceInfo>& devices);

class FtdiPort : public LatchedPort, public Clock {
 public:
  ~FtdiPort() override = default;
  // True once the adapter stopped answering (unplugged): from then on the lines read as a pager
  // that does not answer, and nothing is sent.
  virtual bool gone() const = 0;
  // The back end is the clock of the delays: the device time queued so far.
  Clock* own_clock() override { return this; }
  std::string gone_message() const override;
};

// Opens the device that `name` picks (is_ftdi_port) with `wiring`, sets it up with the lines at
// rest, and returns it; it is the clock of the program's delays as well. On failure returns null and puts the message,
// which says what to do, into `error`.
std::unique_ptr<FtdiPort> open_ftdi_port(const std::string& name, const ftdi::Wiring& wiring,
                                         std::string& error);

// The line for a program whose adapter went away.
std::string ftdi_gone_message();

}  // namespace platform
