// What a simulated chip found wrong in the way the adapter drove it, as a logic analyser's
// protocol decoder reports it: every rule of the data sheet that a line change breaks becomes an
// entry with the time the chip saw it, the kind of rule and one line of text with the figures.
// The chips still do what the real ones would do with such a sequence; the list only tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Violation {
  enum class Kind : std::uint8_t {
    // AT24C02
    scl_sda_together,   // SCL and SDA changed by one write of the data register
    condition_in_byte,  // a start or stop condition where a data bit or an acknowledge is due
    scl_low,            // SCL low too short
    scl_high,           // SCL high too short
    bus_free,           // too little time between a stop and the next start
    start_hold,         // SCL fell too soon after a start
    start_setup,        // a start came too soon after SCL rose
    data_setup,         // SCL rose too soon after SDA changed
    stop_setup,         // a stop came too soon after SCL rose
    write_cycle,        // the chip was addressed during its write cycle
    // PCF5001
    short_pulse,        // a programming pulse shorter than the chip needs
  };

  std::uint64_t t_ns;  // when the chip saw it, on the running clock
  Kind kind;
  std::string text;
};

// One chip's violations, oldest first. A badly broken driver breaks a rule at every edge, so only
// the first `kept_max` are kept; `total()` counts them all.
class Violations {
 public:
  static constexpr std::size_t kept_max = 10000;

  void add(std::uint64_t t_ns, Violation::Kind kind, std::string text);
  const std::vector<Violation>& list() const { return list_; }
  std::size_t total() const { return total_; }
  bool empty() const { return total_ == 0; }
  void clear();

 private:
  std::vector<Violation> list_;
  std::size_t total_ = 0;
};

// A duration for a violation's text: "0.850 us", "4.541 ms".
std::string duration_text(std::uint64_t ns);

// The violations of both chips as a text, in time order: a first line with their number, then one
// line each with the time in ns since `origin_ns` (the start of a trace), the chip and the text.
std::string violations_report(const Violations& eeprom, const Violations& decoder,
                              std::uint64_t origin_ns = 0);

// Writes violations_report() as the file `path`, whole or not at all (console/safe_write.h). Returns an empty
// string on success, else a message naming the file and the reason.
std::string write_violations(const std::string& path, const Violations& eeprom,
                             const Violations& decoder, std::uint64_t origin_ns = 0);

// The violations file beside a trace: "run.vcd" gives "run.violations.txt".
std::string violations_path(const std::string& trace_path);

}  // namespace sim
