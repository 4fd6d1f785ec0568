// Field selection and field editing on the three pages.
#pragma once

#include <cstdint>

void setmode_();
void setconfig();
void ror_smoddig(std::uint8_t* smoddig, std::uint8_t maxlength, char leftright);
void toggledata(std::uint8_t* data, std::uint8_t maxdata);
void inputdigit(char* data, std::uint8_t* dig, std::int16_t maxdigit);
