// The pager memory image (256 bytes of the AT24C02) and the three decoder arrays: building them
// from the configuration and decoding them back into it.
#pragma once

#include <cstdint>

#include "AT24C02/at24c02.h"  // databufin, databufout
#include "PCF5001/pcf5001.h"  // the decoder arrays

extern std::uint8_t tempdatabufin[256];  // backup of databufin around reads, loads and read-backs

// conv_databufout's results: encode::ok, or the address fault that stops the build.
namespace encode {
inline constexpr std::uint8_t bad_pn = 0;  // 0-3: the number of address 1-4 is out of range
inline constexpr std::uint8_t same_address = 4;  // 4-6: address 1-3 equals a later one
inline constexpr std::uint8_t frames_12 = 7;  // addresses 1 and 2 differ in frame
inline constexpr std::uint8_t frames_34 = 8;  // addresses 3 and 4 differ in frame
inline constexpr std::uint8_t ok = 9;
}  // namespace encode

std::uint8_t conv_databufout();
void conv_databufin();
std::uint8_t checksum254(const std::uint8_t* startadr);
void mov256(std::uint8_t* startadr1, const std::uint8_t* startadr2);
std::uint8_t chk5001rarray3();  // 0 when the fixed entries of rarray3 hold their values
void image_startvalues();
