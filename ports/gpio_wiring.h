// How the adapter's lines (console/adapter_lines.h) are wired to the lines of a GPIO chip: each
// line on one line of the chip, by its offset or by its name, straight or through an inverting
// buffer. The default is the Raspberry Pi's 40-pin header as the README and the manual page show
// it; --wiring FILE changes it with a TOML file of one table per line (ports/wiring_file.h), the
// lines it leaves out keeping their default:
//
//   SCL = { line = 27 }
//   p16 = { line = "GPIO26", inverted = true }
//
// A name is looked up on the chip when it is opened.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "console/adapter_lines.h"

namespace gpio {

inline constexpr std::size_t line_count = std::size(adapter::lines);

// A line's place on the chip (its offset, or its name where `name` is not empty), and whether a
// buffer between them inverts the level.
struct Wire {
  unsigned offset = 0;
  std::string name;
  bool inverted = false;
  bool by_default = false;  // the default wiring's offset, for a line the file leaves out
};

// The wire of each line, in the order of adapter::lines.
struct Wiring {
  std::array<Wire, line_count> wire{};
  const Wire& of(const adapter::Line& line) const;
};

// The labels of the chips that carry a Raspberry Pi's 40-pin header: Pi 1-3, Pi 4, Pi 5. On all
// three the header's GPIO n is the chip's line n; the chip's number changes between kernels.
inline constexpr const char* header_labels[] = {"pinctrl-bcm2835", "pinctrl-bcm2711",
                                                "pinctrl-rp1"};
bool is_header_chip(std::string_view label);
// The header pin (1-40) of the header's GPIO `offset`; 0 for a GPIO that is not on the header.
int header_pin(unsigned offset);

// The default wiring, on the header chip's line offsets.
Wiring default_wiring();

// Reads `text`, a wiring file called `source` in the messages, into `wiring`. Returns an empty
// string, else the message (a GPIO line named twice, a line's default offset taken by another,
// an offset that is no number).
std::string parse_wiring(std::string_view text, const std::string& source, Wiring& wiring);
// The same for the file at `path`, which may also be missing or unreadable.
std::string read_wiring(const std::string& path, Wiring& wiring);

// The lines that keep their default offset, "SDA_in and power"; empty for none.
std::string defaulted_lines(const Wiring& wiring);
// What to do when the lines `a` and `b` (of adapter::lines) land on the same line of the chip:
// move the one that is there by default, else give each its own.
std::string same_line_advice(const Wiring& wiring, std::size_t a, std::size_t b);

// The level of the GPIO line of the output `index` (of adapter::lines) for the registers' bytes.
bool output_level(const Wiring& wiring, std::size_t index, std::uint8_t data,
                  std::uint8_t control);
// The bit of its register that the line `index` at the GPIO level `level` stands for.
std::uint8_t register_bit(const Wiring& wiring, std::size_t index, bool level);

}  // namespace gpio
