// Data checks: the public folder lengths before a write or save, and the data read from a pager
// or loaded from a file before they are decoded.
#pragma once

#include <cstdint>

std::uint8_t chk_pboxlength();  // 1 when the folder lengths are acceptable
void correct_pboxlength();
void inact_hafterpbox(std::uint8_t wheremode);
void comchkcs();
// What the checks of data read or loaded found.
namespace readcheck {
inline constexpr std::uint8_t passed = 1;          // nothing wrong: the data may be decoded
inline constexpr std::uint8_t checksum_error = 2;  // the checksum or the fixed entries of array 3
inline constexpr std::uint8_t data_error = 3;      // values that chkdata corrected
}  // namespace readcheck
// The tests of comchkcs without its screen: chkdata's corrections are made in place either way.
std::uint8_t chkreadside();
std::uint8_t chkdata();  // 1 when nothing needed correcting
