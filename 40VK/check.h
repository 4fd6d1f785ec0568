// Data checks: the public folder lengths before a write or save, and the data read from a pager
// or loaded from a file before they are decoded.
#pragma once

#include <cstdint>

std::uint8_t chk_pboxlength();  // 1 when the folder lengths are acceptable
void correct_pboxlength();
void inact_hafterpbox(std::uint8_t wheremode);
void comchkcs();
std::uint8_t chkdata();  // 1 when nothing needed correcting
