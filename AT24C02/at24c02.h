// The AT24C02 two-wire EEPROM of the pager: its adapter lines (reset, SCL, SDA), the bus steps,
// and the whole-memory read, write and compare.
#pragma once

#include <cstdint>

extern std::uint8_t databufin[256];   // the image as last read from a pager or loaded from a file
extern std::uint8_t databufout[256];  // the image built for writing or saving
// 1 from the start of a page write to its stop condition: the EEPROM may hold bytes of a page
// that a stop would make it write.
extern std::uint8_t pageopen;

// Adapter lines (console/adapter_lines.h): reset, SCL, SDA out and SDA in.
void set_reset();
void clr_reset();
void set_scl();  // each SCL change is followed by a 32-count wait
void clr_scl();
void set_sda();  // each SDA change is followed by a 16-count wait
void clr_sda();
std::uint8_t rd_sda();  // releases SDA first; 1 when the line is high
std::uint8_t bus_held();  // 1 while the adapter holds the two-wire bus (reset low)

// Bus steps.
void e2start();
void e2stop();
void e2drop();  // a start condition that makes the EEPROM drop an open page; nothing without one
void wr_8bits(std::uint8_t dataout);
std::uint8_t ack_in();  // 0 acknowledged, 1 not
std::uint8_t rd_8bits();
void ack_out();
void noack_out();
void dummy_wr(std::uint8_t eepage, std::uint8_t eewadr);
void dadr_rd(std::uint8_t eepage);
void wr_8bytes(std::uint8_t eepage, std::uint8_t eewadr, std::uint8_t bufcnt);

// Whole-memory operations.
void ini_pin();      // reset low, 1193 counts, stop condition
void release_pin();  // stop condition, reset high
void rd_page(std::uint8_t eepage);  // all 256 bytes into databufin
void wr_page(std::uint8_t eepage);  // databufout as 32 pages of 8 bytes
std::uint8_t verifybuf();           // 1 when databufin equals databufout
// Ends an access cut short at any point, at once: where the adapter holds the bus (reset low),
// an open page dropped and the bus released as release_pin leaves it; nothing otherwise.
void e2rest();

void at24c02_startvalues();
