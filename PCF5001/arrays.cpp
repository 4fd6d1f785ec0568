/*
 * Stores the decoder arrays and copies, compares and clears them in fixed lengths of 38 entries.
 */
#include <cstring>
#include <initializer_list>

#include "PCF5001/pcf5001.h"

std::uint8_t warray1[38], warray2[38], warray3[38];
std::uint8_t rarray1[38], rarray2[38], rarray3[38];
std::uint8_t tarray1[38], tarray2[38], tarray3[38];

void mov38(std::uint8_t* destination, const std::uint8_t* source) {
  for (int i = 0; i < 38; ++i) destination[i] = source[i];
}

// Entries are compared as whole bytes: 2 and 0 differ here, though wr_array sends both as 0.
std::uint8_t cmp38(const std::uint8_t* a, const std::uint8_t* b) {
  for (int i = 0; i < 38; ++i)
    if (a[i] != b[i]) return 0;
  return 1;
}

void pcf5001_startvalues() {
  for (std::uint8_t* a : {warray1, warray2, warray3, rarray1, rarray2, rarray3, tarray1, tarray2, tarray3})
    std::memset(a, 0, 38);
}
