// A waveform trace of the adapter lines as a Value Change Dump (VCD) file, for a logic-analyser
// viewer or decoder (GTKWave, sigrok).
//
// Signals, one bit each, all as levels on the adapter's connector (1 high):
//   SCL, reset, clock, write_data, data_enable, mhz_enable, p09   the data register's lines
//   p16                                                           the control register's line
//   SDA      the two-wire data line as it is on the bus: the wired AND of the adapter's SDA
//            driver and the chips, so the EEPROM's acknowledges and data bits show here and a
//            two-wire decoder reads SDA and SCL as they are
//   sda_out  the adapter's own SDA driver (D2); SDA low while sda_out is high is the EEPROM
//   pin10    the SDA input as the port reads it (the same line as SDA)
//   pin11    the decoder's data input as the pin level; the port shows it inverted
//   power    the pager supply on pin 12
// Time is in units of 100 ns from the start of the trace (fine enough for the shortest wait of the
// drivers, 13.4 us, and coarse enough for a decoder to read a whole transfer quickly); a time
// stamp is written only when some line changes, with the lines that changed. A line that changes
// twice within one unit has its second change one unit later, so that no pulse vanishes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "console/safe_write.h"
#include "sim/adapter.h"

namespace sim {

inline constexpr std::uint64_t vcd_unit_ns = 100;

class VcdTrace : public Watcher {
 public:
  // Starts the file and writes the header: the trace goes into a new file beside `path` (the file a
  // link `path` points to), which replaces it when the trace is closed (console/safe_write.h). Throws std::runtime_error with the
  // file name and the reason when the file cannot be written.
  explicit VcdTrace(const std::string& path);
  ~VcdTrace() override;
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;

  // Takes the adapter's present levels as the start of the trace at time 0 (the running clock's
  // present time) and becomes its watcher. Needs the platform's clock installed.
  void attach(Adapter& adapter);
  // The start of the trace: time t is time 0, with these levels. Without it the first sample
  // is the start.
  void begin(std::uint64_t t, std::uint8_t data, std::uint8_t control, std::uint8_t status);
  void sample(std::uint64_t t, std::uint8_t data, std::uint8_t control,
              std::uint8_t status) override;
  // Ends the trace at time t (at least the last change), stops watching the attached adapter
  // and puts the file in place. Returns false when the file could not be written completely. The
  // destructor closes at the time of the last change.
  bool close(std::uint64_t t);

  const std::string& path() const { return path_; }

 private:
  static std::uint16_t levels(std::uint8_t data, std::uint8_t control, std::uint8_t status);
  void write_values(std::uint16_t bits, std::uint16_t changed);

  std::string path_;
  platform::SafeWrite out_;
  std::FILE* file_ = nullptr;  // out_'s stream while the trace is open
  Adapter* adapter_ = nullptr;
  bool started_ = false;
  std::uint64_t origin_ = 0;
  std::uint64_t last_ = 0;
  std::uint64_t unit_ = 0;            // the time stamp written last, in units
  std::uint16_t changed_in_unit_ = 0; // the lines that changed at it
  std::uint16_t bits_ = 0;
  bool failed_ = false;
};

}  // namespace sim
