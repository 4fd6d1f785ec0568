// The serial protocol of the PCF5001: reset, start, header bits, data bits and programming pulses.
//
// Every array operation gives 46 clock pulses: the start pulse, three header bits (read/write, then
// the high and the low bit of the array number), one turn-around pulse of a read or the 0 bit of a
// write, 38 data bits and three closing bits. Data goes to the chip on write_data and is taken at
// the rising clock edge; data from the chip is sampled on pin 11 while clock is low, before the
// pulse that follows.
#include "PCF5001/pcf5001.h"

#include "DELAY/delay.h"

namespace {

// Delay counts of the protocol, as high and low byte.
void wait_setup() { delayusingrtc(0x00, 0x31); }     // 49 counts: data set-up, start, turn-around
void wait_phase() { delayusingrtc(0x00, 0x4E); }     // 78 counts: one clock phase
void wait_program() { delayusingrtc(0x2E, 0x9B); }   // 11931 counts (about 10 ms)

// Array numbers are 1-3; anything else selects no array and the operation does nothing.
std::uint8_t* read_array_of(unsigned arrayno) {
  switch (arrayno) {
    case 1: return rarray1;
    case 2: return rarray2;
    case 3: return rarray3;
    default: return nullptr;
  }
}

const std::uint8_t* write_array_of(unsigned arrayno) {
  switch (arrayno) {
    case 1: return warray1;
    case 2: return warray2;
    case 3: return warray3;
    default: return nullptr;
  }
}

// The header: read (1) or write (0), then the array number's high and low bit.
void send_header(std::uint8_t read, unsigned arrayno) {
  write_1bit(read);
  write_1bit(static_cast<std::uint8_t>((arrayno >> 1) & 1u));
  write_1bit(static_cast<std::uint8_t>(arrayno & 1u));
}

// One programming pulse on mhz_enable, with write_data low. A batch is not cut inside it: the
// pulse would last until the host sent the rest.
void program_pulse() {
  clr_write_data();
  port_nocut();
  set_mhz_enable();
  wait_program();
  clr_mhz_enable();
  port_cutok();
}

}  // namespace

void write_1bit(std::uint8_t bitdata) {
  if (bitdata == 1)
    set_write_data();
  else
    clr_write_data();
  wait_setup();
  set_clock();
  wait_phase();
  clr_clock();
  wait_phase();
}

std::uint8_t rd_1bit() {
  wait_phase();
  const std::uint8_t bit = read_data() == 1 ? 1 : 0;  // read_data takes data_enable low first
  set_clock();
  wait_phase();
  clr_clock();
  return bit;
}

void start_5001() {
  set_clock();
  clr_write_data();  // write_data falls while clock is high
  wait_setup();
  clr_clock();
}

void rd_array(unsigned arrayno) {
  std::uint8_t* to = read_array_of(arrayno);
  if (to == nullptr) return;
  start_5001();
  send_header(1, arrayno);
  // Turn-around: the chip takes over the data line.
  set_clock();
  wait_setup();
  clr_data_enable();
  clr_clock();
  for (int i = 0; i < 38; ++i) to[i] = rd_1bit();
  set_data_enable();
  for (int i = 0; i < 3; ++i) write_1bit(1);
}

void wr_array(unsigned arrayno) {
  const std::uint8_t* from = write_array_of(arrayno);
  if (from == nullptr) return;
  start_5001();
  send_header(0, arrayno);
  program_pulse();
  write_1bit(0);
  for (int i = 0; i < 38; ++i) write_1bit(from[i] == 1 ? 1 : 0);  // anything but 1 goes out as 0
  program_pulse();
  write_1bit(0);
  write_1bit(1);
  write_1bit(1);
}

void rd_arrays() {
  for (unsigned n = 1; n <= 3; ++n) rd_array(n);
}

void wr_arrays() {
  for (unsigned n = 1; n <= 3; ++n) wr_array(n);
}

void reset_5001() {
  clr_mhz_enable();
  set_data_enable();
  clr_write_data();
  clr_clock();
  clr_p09();
  set_p16();
  delayusingrtc(0x00, 0x31);
  set_p09();
  clr_p16();
  set_write_data();
  for (int i = 0; i < 100; ++i) delayusingrtc(0x2E, 0x9B);
}
