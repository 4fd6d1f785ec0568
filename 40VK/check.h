// Data checks: the public folder lengths before a write or save, and the data read from a pager
// or loaded from a file before they are decoded.
#pragma once

#include <cstdint>

inline constexpr int pbox_slots = 100;  // public message slots the folders share

std::uint8_t chk_pboxlength();  // 1 when the folder lengths are acceptable
void correct_pboxlength();
void inact_hafterpbox(std::uint8_t wheremode);
// The checksum test of data read or loaded: 1 when byte 255 of databufin is its checksum and the
// fixed entries of rarray3 hold their values.
std::uint8_t chkcs();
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
