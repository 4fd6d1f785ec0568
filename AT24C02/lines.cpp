// The AT24C02's adapter lines. Each output reads the data register, changes its one bit and
// writes the byte back, so that every other line keeps its level.
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "console/adapter_lines.h"

namespace {
void set_bit(const adapter::Line& l) {
  port_out(l.reg, static_cast<std::uint8_t>(port_in(l.reg) | l.mask()));
}
void clr_bit(const adapter::Line& l) {
  port_out(l.reg, static_cast<std::uint8_t>(port_in(l.reg) & ~l.mask()));
}
bool is_set(const adapter::Line& l) { return (port_in(l.reg) & l.mask()) != 0; }
}  // namespace

void set_reset() { set_bit(adapter::reset); }
void clr_reset() { clr_bit(adapter::reset); }
void set_scl() { set_bit(adapter::scl); delayusingrtc(0x00, 0x20); }
void clr_scl() { clr_bit(adapter::scl); delayusingrtc(0x00, 0x20); }
void set_sda() { set_bit(adapter::sda); delayusingrtc(0x00, 0x10); }
void clr_sda() { clr_bit(adapter::sda); delayusingrtc(0x00, 0x10); }

std::uint8_t rd_sda() {
  set_sda();
  return is_set(adapter::sda_in) ? 1 : 0;
}

std::uint8_t bus_held() { return is_set(adapter::reset) ? 0 : 1; }
