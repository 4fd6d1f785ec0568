// The PCF5001's adapter lines and the power line, each moved alone (console/line_bits.h).
#include <initializer_list>

#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "console/adapter_lines.h"
#include "console/line_bits.h"

using adapter::clr_bit;
using adapter::is_set;
using adapter::set_bit;

namespace {
// The rest level describes the pin, while set_bit and clr_bit move the register bit. bit_for
// translates between them, so a line whose register bit is inverted against its pin still ends at
// the right level.
void to_rest(const adapter::Line& l) {
  if (adapter::bit_for(l, l.rest == adapter::Rest::high) != 0)
    set_bit(l);
  else
    clr_bit(l);
}
}  // namespace

void set_clock() { set_bit(adapter::clock); }
void clr_clock() { clr_bit(adapter::clock); }
void set_data_enable() { set_bit(adapter::data_enable); }
void clr_data_enable() { clr_bit(adapter::data_enable); }
void set_write_data() { set_bit(adapter::write_data); }
void clr_write_data() { clr_bit(adapter::write_data); }
void set_mhz_enable() { set_bit(adapter::mhz_enable); }
void clr_mhz_enable() { clr_bit(adapter::mhz_enable); }
void set_p09() { set_bit(adapter::p09); }
void clr_p09() { clr_bit(adapter::p09); }
void set_p16() { set_bit(adapter::p16); }
void clr_p16() { clr_bit(adapter::p16); }

// Leaves data_enable low on return; rd_array raises it again once its 38 bits are in.
std::uint8_t read_data() {
  clr_data_enable();
  return is_set(adapter::decoder_data) ? 1 : 0;
}

std::uint8_t power_detect() { return is_set(adapter::power) ? 1 : 0; }

// mhz_enable first, so that a programming pulse ends before anything else changes.
void rest_5001() {
  // The list order is the order of the moves, one line per step with no wait between, unlike
  // reset_5001, which takes about a second.
  for (const adapter::Line* l : {&adapter::mhz_enable, &adapter::clock, &adapter::data_enable,
                                 &adapter::write_data, &adapter::p09, &adapter::p16})
    to_rest(*l);
}
