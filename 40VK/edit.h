// Field selection and field editing on the three pages.
#pragma once

#include <cstdint>

void setmode_();
void setconfig();
void ror_smoddig(std::uint8_t* smoddig, std::uint8_t maxlength, char leftright);
void toggledata(std::uint8_t* data, std::uint8_t maxdata);
void inputdigit(char* data, std::uint8_t* dig, std::int16_t maxdigit);

// What field editing lets the fields hold. The typed fields: character `ch` is one that typing
// stores into field `fieldmode`; the LCD hold time and contrast base keep within their limits.
bool acceptschar(std::uint8_t fieldmode, char ch);
inline constexpr int holdtime_max = 255;                   // LCD hold time 000-255 seconds
inline constexpr int contbase_min = 8, contbase_max = 63;  // LCD contrast base 08-63
// The list fields: row `value` of the field's table is one that cycling offers. The display
// types never offer "CHINESE ".
bool listoffers(std::uint8_t fieldmode, std::uint8_t value);
inline constexpr std::uint8_t disptype_never = 2;  // "CHINESE "
