// The two-wire protocol of the AT24C02, step by step over the SCL and SDA lines.
//
// Every SCL change waits 32 counts and every SDA change 16 counts (in the line operations); the
// only other waits are the 1193 counts after the reset line goes low and the write cycle after
// each page. Acknowledges are received but not acted on: a write is judged by reading it back.
#include "AT24C02/at24c02.h"

#include "DELAY/delay.h"

namespace {
// The control byte: 1010, the block number in bits 1-3, then the read/write bit.
std::uint8_t control_byte(std::uint8_t eepage, std::uint8_t rw) {
  return static_cast<std::uint8_t>(0xA0 | rw | ((eepage * 2) & 0x0E));
}
}  // namespace

// SDA falls while SCL is high.
void e2start() {
  set_sda();
  set_scl();
  clr_sda();
  clr_scl();
}

// SDA rises while SCL is high.
void e2stop() {
  clr_scl();
  clr_sda();
  set_scl();
  set_sda();
}

// A start condition from wherever a page write was cut, so that the EEPROM drops the bytes of the
// open page instead of writing them: SCL low first, so that SDA may change; an EEPROM still
// acknowledging a byte is given the rest of its ninth clock; then SDA falls while SCL is high.
// Nothing when no page is open.
void e2drop() {
  if (pageopen == 0) return;
  clr_scl();
  if (rd_sda() == 0) {
    set_scl();
    clr_scl();
  }
  set_scl();
  clr_sda();
}

// Bit 7 first; each bit is put on SDA while SCL is low and clocked by one SCL pulse.
void wr_8bits(std::uint8_t dataout) {
  for (int bit = 7; bit >= 0; --bit) {
    if ((dataout >> bit) & 1)
      set_sda();
    else
      clr_sda();
    set_scl();
    clr_scl();
  }
}

// The ninth clock of a byte sent: SDA is released only once SCL is high, then sampled.
std::uint8_t ack_in() {
  set_scl();
  const std::uint8_t sda = rd_sda();
  clr_scl();
  return sda;
}

// Bit 7 first; each bit is sampled while SCL is low, before its clock pulse.
std::uint8_t rd_8bits() {
  std::uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    value = static_cast<std::uint8_t>((value << 1) | rd_sda());
    set_scl();
    clr_scl();
  }
  return value;
}

void ack_out() {
  clr_sda();
  set_scl();
  clr_scl();
  set_sda();
}

// The ninth clock with SDA still released by the last sample.
void noack_out() {
  set_scl();
  clr_scl();
}

// Sets the EEPROM's address pointer; no stop follows, so a read can begin with a repeated start.
void dummy_wr(std::uint8_t eepage, std::uint8_t eewadr) {
  e2start();
  wr_8bits(control_byte(eepage, 0));
  ack_in();
  wr_8bits(eewadr);
  ack_in();
}

void dadr_rd(std::uint8_t eepage) {
  e2start();
  wr_8bits(control_byte(eepage, 1));
  ack_in();
}

// One page of 8 bytes from databufout[bufcnt] on to word address eewadr, then the write cycle.
// The buffer index wraps inside the 256-byte buffer.
void wr_8bytes(std::uint8_t eepage, std::uint8_t eewadr, std::uint8_t bufcnt) {
  pageopen = 1;
  dummy_wr(eepage, eewadr);
  for (std::uint8_t k = 0; k < 8; ++k) {
    wr_8bits(databufout[static_cast<std::uint8_t>(bufcnt + k)]);
    ack_in();
  }
  e2stop();
  pageopen = 0;
  delayusingrtc(0x5E, 0x9B);  // the EEPROM's write cycle; it is not polled
}

void ini_pin() {
  clr_reset();
  delayusingrtc(0x04, 0xA9);
  e2stop();
}

void release_pin() {
  e2stop();
  set_reset();
}

// Where the adapter holds the bus: the wait after an SCL change, which the cut may have shortened,
// the open page dropped and the bus released. The bus is left alone where the pager has it.
void e2rest() {
  if (bus_held() == 0) return;
  delayusingrtc(0x00, 0x20);
  e2drop();
  release_pin();
}

// One sequential read of all 256 bytes from word address 0; the adapter acknowledges every byte
// but the last.
void rd_page(std::uint8_t eepage) {
  dummy_wr(eepage, 0);
  dadr_rd(eepage);
  for (int i = 0; i < 256; ++i) {
    databufin[i] = rd_8bits();
    if (i < 255)
      ack_out();
    else
      noack_out();
  }
  e2stop();
}

// 32 pages in ascending order; the word address equals the buffer offset.
void wr_page(std::uint8_t eepage) {
  for (int n = 0; n < 32; ++n) {
    const auto offset = static_cast<std::uint8_t>(8 * n);
    wr_8bytes(eepage, offset, offset);
  }
}

std::uint8_t verifybuf() {
  for (int i = 0; i < 256; ++i)
    if (databufin[i] != databufout[i]) return 0;
  return 1;
}
