// The configuration file: 370 bytes, the image followed by the three decoder arrays.
#pragma once

#include <cstdint>

extern char filename[43];
extern std::uint8_t filedigit;

std::uint8_t fileexist(const char* fnamestartadr);
std::uint8_t savefile(const char* fnamestartadr, const std::uint8_t* startadr, const char* mode,
                      std::uint8_t howmany);
std::uint8_t loadfile(const char* fnamestartadr, std::uint8_t* startadr, std::uint32_t offset,
                      std::uint16_t howmany);
void inputfilename();
void file_startvalues();
