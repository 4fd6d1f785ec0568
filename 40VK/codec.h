// Field codecs between the display characters of the configuration and the packed forms the pager
// stores. dadp_ goes from packed to display, dpda_ from display to packed.
#pragma once

#include <cstddef>
#include <cstdint>

void dadp_pn(const std::uint8_t* datapn, const std::uint8_t* frame, char* disppn);
std::uint8_t dpda_pn(const char* disppn, std::uint8_t* datapn, std::uint8_t* frame);  // 1 valid
std::uint8_t compadr(const std::uint8_t* adr1, const std::uint8_t* adr2);  // 1 all 18 equal

void dadp_lcdholdtime(std::uint8_t datanum);
void dadp_lcdcontbase(std::uint8_t datanum);
void dadp_pboxlength(std::uint8_t datanum, std::uint8_t submode_no);
int dpda_lcdholdtime(const char* data3char, std::uint8_t digitno);
// The number a typed item of decimal digits holds, every character of the item read.
template <std::size_t N>
int typed_number(const char (&item)[N]) {
  return dpda_lcdholdtime(item, static_cast<std::uint8_t>(N - 1));
}

char b4_to_c1(std::uint8_t data4bit, char horl);  // 'H' selects the high nibble
char dadp_modelnum(std::uint8_t data4bit, char horl);
char dadp_chanfreq(std::uint8_t data4bit, char horl);
std::uint8_t c2_to_b8(const char* c);
std::uint8_t dpda_modelnum(const char* c);
std::uint8_t dpda_chanfreq(const char* c);
