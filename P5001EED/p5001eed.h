// The PCF5001 array programmer: a one-screen bit editor for the decoder's three arrays.
#pragma once

#include <cstdint>

extern std::uint8_t xmode;  // cursor bit 0-37
extern std::uint8_t ymode;  // cursor row 0-2

void p5001eedi();
void initram5001();
void dispmenu5001();
void dispconfig5001();
void locate5001();
void dispcommsg5001(std::uint8_t commsg);
void setmode5001();
void setcom5001();

void p5001eed_startvalues();
