// The paced delay of the adapter lines. Every delay is a count of periods of the interval timer's
// 1.193182 MHz clock; the "Program speed" setting `syncdelay` chooses whether a software loop or
// the timer and its interrupt make the wait.
#pragma once

#include <cstdint>

#include "console/console.h"

extern std::uint8_t syncdelay;          // "Program speed", 0-5
extern volatile std::uint8_t irqdelay;  // set to 1 by intdelay
extern isr_t timeofdayadr;              // vector 8 as it was before an interrupt-timed delay

// Waits cntregh * 256 + cntregl counts at the pace that `syncdelay` selects.
void delayusingrtc(std::uint8_t cntregh, std::uint8_t cntregl);

// The timer interrupt handler of an interrupt-timed delay.
void intdelay();

void delay_startvalues();
