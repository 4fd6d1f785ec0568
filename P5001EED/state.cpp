/*
 * Keeps the bit cursor, which starts at array 1, bit 0.
 */
#include "P5001EED/p5001eed.h"

std::uint8_t xmode = 0;
std::uint8_t ymode = 0;

void p5001eed_startvalues() {
  xmode = 0;
  ymode = 0;
}
