// How the adapter's lines (console/adapter_lines.h) are wired to an FT232H's pins: each line on
// one pin of the MPSSE buses ADBUS (AD0-AD7) or ACBUS (AC0-AC7), straight or through an
// inverting buffer. The default is the wiring the README and the manual page show; --wiring FILE
// changes it with a TOML file of one table per line, the lines it leaves out keeping their
// default pins:
//
//   SCL = { pin = "AD4" }
//   p16 = { pin = "AC6", inverted = true }
//
// The three inputs must be on ADBUS, so that one read samples them all, and AD0, AD1 and AD3 (the
// MPSSE clock, data out and chip select, which the engine itself drives when it times a wait)
// carry no line.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "console/adapter_lines.h"

namespace ftdi {

enum class Bus : std::uint8_t { ad, ac };

struct Pin {
  Bus bus = Bus::ad;
  std::uint8_t bit = 0;  // 0-7
  constexpr std::uint8_t mask() const { return static_cast<std::uint8_t>(1u << bit); }
  friend constexpr bool operator==(Pin, Pin) = default;
};

// A line's pin, and whether a buffer between them inverts the level.
struct Wire {
  Pin pin;
  bool inverted = false;
};

inline constexpr std::size_t line_count = std::size(adapter::lines);

// The wire of each line, in the order of adapter::lines.
struct Wiring {
  std::array<Wire, line_count> wire{};
  const Wire& of(const adapter::Line& line) const;
};

// The pins the engine uses for its own serial signals and timing: no line may sit there.
inline constexpr std::uint8_t engine_pins = 0x0B;  // AD0, AD1, AD3

// "AD4", "AC6".
std::string pin_name(Pin pin);
// The pin called `name` (AD0-AD7, AC0-AC7, any letter case); false for none.
bool parse_pin(std::string_view name, Pin& pin);

Wiring default_wiring();

// Reads `text`, a wiring file called `source` in the messages, into `wiring`. Returns an empty
// string, else the message (the pin named twice, a line's default pin taken by another, the pin
// the device lacks, a pin that cannot serve the line).
std::string parse_wiring(std::string_view text, const std::string& source, Wiring& wiring);
// The same for the file at `path`, which may also be missing or unreadable.
std::string read_wiring(const std::string& path, Wiring& wiring);

// The pin levels on each bus for the output lines at the levels the registers hold, straight
// from the register bytes: bits of pins that carry no output line are 0.
struct BusLevels {
  std::uint8_t ad = 0, ac = 0;
};
BusLevels output_levels(const Wiring& wiring, std::uint8_t data, std::uint8_t control);
// The pins each bus drives: those of the output lines.
BusLevels output_pins(const Wiring& wiring);
// The status register byte for the levels `ad` read on ADBUS: the inputs' bits, others 0.
std::uint8_t status_of(const Wiring& wiring, std::uint8_t ad);
// The register byte of register `reg` that the output pin levels `levels` stand for.
std::uint8_t register_of(const Wiring& wiring, std::uint16_t reg, BusLevels levels);
// The ADBUS levels that the inputs show for the status byte `status` (bits of other pins 0).
std::uint8_t input_levels(const Wiring& wiring, std::uint8_t status);

}  // namespace ftdi
