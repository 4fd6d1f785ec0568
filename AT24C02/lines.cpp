// The AT24C02's adapter lines, each moved alone (console/line_bits.h), with the bus's delays.
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "console/adapter_lines.h"
#include "console/line_bits.h"

using adapter::clr_bit;
using adapter::is_set;
using adapter::set_bit;

void set_reset() { set_bit(adapter::reset); }
void clr_reset() { clr_bit(adapter::reset); }
// The wait follows the edge, so SCL holds its new level for 32 counts, about 27 µs, before the
// caller's next step.
void set_scl() { set_bit(adapter::scl); delayusingrtc(0x00, 0x20); }
void clr_scl() { clr_bit(adapter::scl); delayusingrtc(0x00, 0x20); }
void set_sda() { set_bit(adapter::sda); delayusingrtc(0x00, 0x10); }
void clr_sda() { clr_bit(adapter::sda); delayusingrtc(0x00, 0x10); }

// SDA goes high first, since a low still driven here would be read back as data.
std::uint8_t rd_sda() {
  set_sda();
  return is_set(adapter::sda_in) ? 1 : 0;
}

std::uint8_t bus_held() { return is_set(adapter::reset) ? 0 : 1; }
