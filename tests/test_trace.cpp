// The VCD trace of the adapter lines: its format, and a traced image write and read decoded by
// sigrok-cli's two-wire and 24xx EEPROM decoders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "sim/at24c02_model.h"
#include "sim/vcd.h"
#include "tests/support/rig.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string build_path(const char* name) { return std::string(K40_BINARY_DIR) + "/" + name; }

const char* const header =
    "$version k40eedi-sim adapter lines $end\n"
    "$timescale 100ns $end\n"
    "$scope module adapter $end\n"
    "$var wire 1 ! SCL $end\n"
    "$var wire 1 \" SDA $end\n"
    "$var wire 1 # reset $end\n"
    "$var wire 1 $ clock $end\n"
    "$var wire 1 % write_data $end\n"
    "$var wire 1 & data_enable $end\n"
    "$var wire 1 ' mhz_enable $end\n"
    "$var wire 1 ( p09 $end\n"
    "$var wire 1 ) p16 $end\n"
    "$var wire 1 * power $end\n"
    "$var wire 1 + pin10 $end\n"
    "$var wire 1 , pin11 $end\n"
    "$var wire 1 - sda_out $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

// Times are in units of 100 ns from the start, rounded down; a line changing twice within one unit
// has its second change in the next.
TEST(VcdTrace, WritesOnlyTheChangesWithTheirTimeFromTheStart) {
  const std::string path = build_path("test_trace_format.vcd");
  {
    sim::VcdTrace trace(path);
    // reset, SCL and SDA high, p16 high; supply on, pin 10 high, pin 11 low (status bit 7 set).
    trace.begin(1000, 0x07, 0x04, 0xE0);
    trace.sample(1000, 0x07, 0x04, 0xE0);    // a write that changes nothing
    trace.sample(2000, 0x06, 0x04, 0xE0);    // reset low
    trace.sample(28820, 0x04, 0x04, 0xE0);   // SCL low
    trace.sample(42230, 0x00, 0x04, 0xA0);   // SDA low: the driver's line and the bus
    trace.sample(69050, 0x02, 0x04, 0xA0);   // SCL high
    trace.sample(82460, 0x06, 0x04, 0xA0);   // SDA released, but held low by the chip
    trace.sample(82460, 0x06, 0x00, 0x00);   // p16 low, supply off, pin 11 high
    trace.sample(90000, 0xFE, 0x00, 0x00);   // the decoder's lines all high
    trace.sample(90050, 0xF6, 0x00, 0x00);   // clock low again within the same 100 ns
    trace.sample(90080, 0xF4, 0x00, 0x00);   // SCL low: in the unit the clock was moved to
    EXPECT_TRUE(trace.close(100000));
  }
  EXPECT_EQ(slurp(path), std::string(header) +
                             "#0\n$dumpvars\n1!\n1\"\n1#\n0$\n0%\n0&\n0'\n0(\n1)\n1*\n1+\n0,\n1-\n"
                             "$end\n"
                             "#10\n0#\n"
                             "#278\n0!\n"
                             "#412\n0\"\n0+\n0-\n"
                             "#680\n1!\n"
                             "#814\n1-\n0)\n0*\n1,\n"
                             "#890\n1$\n1%\n1&\n1'\n1(\n"
                             "#891\n0$\n"
                             "0!\n"
                             "#990\n");
}

TEST(VcdTrace, AFileThatCannotBeWrittenIsNamedInTheError) {
  const std::string path = "/nonexistent-directory/trace.vcd";
  try {
    sim::VcdTrace trace(path);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// Runs a command and returns its standard output and error; the exit status goes to `status`.
std::string run(const std::string& command, int& status) {
  std::string out;
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = pclose(p);
  return out;
}

std::string hex_bytes(const std::uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    if (i != 0) s += ' ';
    s += b;
  }
  return s;
}

// The write and read-back of an image, as the editor brackets them, traced on the virtual clock
// at the Interrupt speed. The decoders see SCL and SDA as the bus carries them, acknowledges of
// the simulated EEPROM included; each byte of a page write is decoded only when acknowledged.
TEST(VcdTrace, SigrokDecodesAnImageWriteAsPageWritesAndTheReadAsOneSequentialRead) {
  int status = 0;
  const std::string version = run("sigrok-cli --version", status);
  ASSERT_EQ(status, 0) << "sigrok-cli is needed (Debian package sigrok-cli): " << version;

  const std::string path = build_path("test_trace_image.vcd");
  {
    rig::Rig r;
    sim::At24c02 chip;
    r.adapter.chips.push_back(&chip);
    syncdelay = 5;
    for (int i = 0; i < 256; ++i) databufout[i] = static_cast<std::uint8_t>(i * 73 + 5);
    sim::VcdTrace trace(path);
    trace.attach(r.adapter);
    ini_pin();
    wr_page(0);
    rd_page(0);
    release_pin();
    ASSERT_TRUE(trace.close(r.clock.now()));
    ASSERT_EQ(std::memcmp(databufin, databufout, 256), 0);
  }

  // The trace's time unit is 100 ns; every line change is at least 13 us from the next, so the
  // decoders get the file at 1 MHz.
  const std::string out = run("sigrok-cli -I vcd:downsample=10 -i '" + path +
                                  "' -P i2c:scl=SCL:sda=SDA,eeprom24xx"
                                  " -A i2c=warnings,eeprom24xx=page-write:seq-random-read:warnings",
                              status);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  char line[64];
  for (int n = 0; n < 32; ++n) {
    std::snprintf(line, sizeof line, "eeprom24xx-1: Page write (addr=%02X, 8 bytes): ", 8 * n);
    expected += line + hex_bytes(databufout + 8 * n, 8) + "\n";
  }
  expected += "eeprom24xx-1: Sequential random read (addr=00, 256 bytes): " +
              hex_bytes(databufout, 256) + "\n";
  EXPECT_EQ(out, expected);
}

}  // namespace
