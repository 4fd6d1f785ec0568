/*
 * Storage for the EEPROM images and the open-page flag, all zeroed together at start.
 */
#include <cstring>

#include "AT24C02/at24c02.h"

std::uint8_t databufin[256];
std::uint8_t databufout[256];
std::uint8_t pageopen = 0;

void at24c02_startvalues() {
  std::memset(databufin, 0, sizeof databufin);
  std::memset(databufout, 0, sizeof databufout);
  pageopen = 0;
}
