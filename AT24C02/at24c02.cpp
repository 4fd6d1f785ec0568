// The two-wire protocol of the AT24C02, step by step over the SCL and SDA lines.
#include "AT24C02/at24c02.h"

void e2stop() {
  clr_scl();
  clr_sda();
  set_scl();
  set_sda();
}

void release_pin() {
  e2stop();
  set_reset();
}
