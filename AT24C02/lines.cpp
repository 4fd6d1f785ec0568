// The AT24C02's adapter lines. Each output reads the data register, changes its one bit and
// writes the byte back, so that every other line keeps its level.
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"

namespace {
constexpr std::uint16_t data_reg = 0x378;
constexpr std::uint16_t status_reg = 0x379;

void set_bit(std::uint8_t mask) { port_out(data_reg, static_cast<std::uint8_t>(port_in(data_reg) | mask)); }
void clr_bit(std::uint8_t mask) { port_out(data_reg, static_cast<std::uint8_t>(port_in(data_reg) & ~mask)); }
}  // namespace

void set_reset() { set_bit(0x01); }
void clr_reset() { clr_bit(0x01); }
void set_scl() { set_bit(0x02); delayusingrtc(0x00, 0x20); }
void clr_scl() { clr_bit(0x02); delayusingrtc(0x00, 0x20); }
void set_sda() { set_bit(0x04); delayusingrtc(0x00, 0x10); }
void clr_sda() { clr_bit(0x04); delayusingrtc(0x00, 0x10); }

std::uint8_t rd_sda() {
  set_sda();
  return (port_in(status_reg) & 0x40) != 0 ? 1 : 0;
}
