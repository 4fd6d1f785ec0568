// The pager memory image (256 bytes of the AT24C02) and the three decoder arrays: building them
// from the configuration and decoding them back into it.
#pragma once

#include <cstdint>

#include "AT24C02/at24c02.h"  // databufin, databufout
#include "PCF5001/pcf5001.h"  // the decoder arrays

extern std::uint8_t tempdatabufin[256];  // backup of databufin around reads, loads and read-backs

std::uint8_t conv_databufout();  // 9 success, 0-8 the kind of address fault
void conv_databufin();
std::uint8_t checksum254(const std::uint8_t* startadr);
void mov256(std::uint8_t* startadr1, const std::uint8_t* startadr2);
std::uint8_t chk5001rarray3();  // 0 when the fixed entries of rarray3 hold their values
void image_startvalues();
