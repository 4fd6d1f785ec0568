// The PCF5001's adapter lines and the power line. Each output reads its register, changes its one
// bit and writes the byte back, so that every other line keeps its level.
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"

namespace {
constexpr std::uint16_t data_reg = 0x378;
constexpr std::uint16_t status_reg = 0x379;
constexpr std::uint16_t control_reg = 0x37A;

void set_bit(std::uint16_t reg, std::uint8_t mask) { port_out(reg, static_cast<std::uint8_t>(port_in(reg) | mask)); }
void clr_bit(std::uint16_t reg, std::uint8_t mask) { port_out(reg, static_cast<std::uint8_t>(port_in(reg) & ~mask)); }
}  // namespace

void set_clock() { set_bit(data_reg, 0x08); }
void clr_clock() { clr_bit(data_reg, 0x08); }
void set_data_enable() { set_bit(data_reg, 0x10); }
void clr_data_enable() { clr_bit(data_reg, 0x10); }
void set_write_data() { set_bit(data_reg, 0x20); }
void clr_write_data() { clr_bit(data_reg, 0x20); }
void set_mhz_enable() { set_bit(data_reg, 0x40); }
void clr_mhz_enable() { clr_bit(data_reg, 0x40); }
void set_p09() { set_bit(data_reg, 0x80); }
void clr_p09() { clr_bit(data_reg, 0x80); }
void set_p16() { set_bit(control_reg, 0x04); }
void clr_p16() { clr_bit(control_reg, 0x04); }

std::uint8_t read_data() {
  clr_data_enable();
  return (port_in(status_reg) & 0x80) != 0 ? 1 : 0;
}

std::uint8_t power_detect() { return (port_in(status_reg) & 0x20) != 0 ? 1 : 0; }
