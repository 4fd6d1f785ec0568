// The serial protocol of the PCF5001: reset, start, header bits, data bits and programming pulses.
#include "PCF5001/pcf5001.h"

#include "DELAY/delay.h"

void reset_5001() {
  clr_mhz_enable();
  set_data_enable();
  clr_write_data();
  clr_clock();
  clr_p09();
  set_p16();
  delayusingrtc(0x00, 0x31);
  set_p09();
  clr_p16();
  set_write_data();
  for (int i = 0; i < 100; ++i) delayusingrtc(0x2E, 0x9B);
}
