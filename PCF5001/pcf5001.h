// The PCF5001 POCSAG decoder of the pager: its adapter lines, the power line, the serial protocol
// that reads and writes its three 38-bit arrays, and the arrays themselves, one byte per bit.
#pragma once

#include <cstdint>

// Decoder arrays, entry i holding bit i (0 or 1); entry 0 is the first bit on the wire.
extern std::uint8_t warray1[38], warray2[38], warray3[38];  // to be written or saved
extern std::uint8_t rarray1[38], rarray2[38], rarray3[38];  // as read or loaded
extern std::uint8_t tarray1[38], tarray2[38], tarray3[38];  // backups of rarray1-rarray3

// Adapter lines (console/adapter_lines.h): clock, data_enable, write_data, mhz_enable, p09, p16,
// the decoder's data and the power line. None of them waits.
void set_clock();
void clr_clock();
void set_data_enable();
void clr_data_enable();
void set_write_data();
void clr_write_data();
void set_mhz_enable();
void clr_mhz_enable();
void set_p09();
void clr_p09();
void set_p16();
void clr_p16();
std::uint8_t read_data();     // data_enable low, then 1 when pin 11 is low
std::uint8_t power_detect();  // 1 when the pager's supply is present (pin 12)

// Serial protocol.
void write_1bit(std::uint8_t bitdata);
std::uint8_t rd_1bit();
void start_5001();  // the start of every array operation
void rd_array(unsigned arrayno);  // array 1-3 into rarray1-rarray3
void wr_array(unsigned arrayno);  // warray1-warray3 into array 1-3
void rd_arrays();  // arrays 1, 2 and 3 in turn into rarray1-rarray3
void wr_arrays();  // warray1-warray3 in turn into arrays 1, 2 and 3
void reset_5001();  // the decoder's reset; leaves its lines at their rest levels (about 1 s)
// The decoder's lines at their rest levels at once, without the reset's waits, mhz_enable first
// (a stop path: it ends a programming pulse and leaves the decoder as its reset would).
void rest_5001();

void mov38(std::uint8_t* destination, const std::uint8_t* source);
std::uint8_t cmp38(const std::uint8_t* a, const std::uint8_t* b);  // 1 when entries 0-37 agree

void pcf5001_startvalues();
