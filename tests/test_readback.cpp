// The cause of a failed read-back, told apart from small fixtures of what was sent and what came
// back: no answer from a chip, pages lost in the write cycle, or the bytes and entries that
// differ.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "40VK/layout.h"
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"
#include "app/readback.h"

namespace {

constexpr int page = 8;

// Sent: an image of counting bytes and arrays of alternating bits; read back: the same, then
// `damage` applied to the read side.
std::string cause(const std::function<void()>& damage, bool at_slowest = false) {
  program_startvalues();
  for (int i = 0; i < layout::image_size; ++i) databufout[i] = static_cast<std::uint8_t>(i);
  for (std::uint8_t* a : {warray1, warray2, warray3})
    for (int i = 0; i < layout::array_bits; ++i) a[i] = static_cast<std::uint8_t>(i % 2);
  std::memcpy(databufin, databufout, sizeof databufin);
  std::memcpy(rarray1, warray1, layout::array_bits);
  std::memcpy(rarray2, warray2, layout::array_bits);
  std::memcpy(rarray3, warray3, layout::array_bits);
  damage();
  return k40::readback_cause(at_slowest, "Low 5");
}

void lose_page(int p) {
  for (int i = p * page; i < (p + 1) * page; ++i) databufin[i] = 0xFF;
}

TEST(Readback, TheCauseNamesWhatATechnicianChecksFirst) {
  const std::string connection =
      "; check the clip on the pager, the pager's supply and the adapter's wiring";
  const struct {
    const char* name;
    std::function<void()> damage;
    bool at_slowest;
    std::string cause;
  } cases[] = {
      {"the EEPROM silent", [] { std::memset(databufin, 0xFF, sizeof databufin); }, false,
       "no answer from the EEPROM (it reads all FF)" + connection},
      {"the decoder silent",
       [] {
         std::memset(rarray1, 0, layout::array_bits);
         std::memset(rarray2, 0, layout::array_bits);
         std::memset(rarray3, 0, layout::array_bits);
       },
       false, "no answer from the decoder (it reads all 0)" + connection},
      {"every odd page lost",
       [] {
         for (int p = 1; p < 32; p += 2) lose_page(p);
       },
       false,
       "every second page of the image was lost (pages 1, 3, ... 31): the EEPROM's write cycle "
       "is longer than this speed waits; try a slower --speed, up to \"Low 5\""},
      {"pages lost at the slowest speed",
       [] {
         for (const int p : {1, 2, 3}) lose_page(p);
       },
       true,
       "3 pages of the image were lost (pages 1, 2 and 3): the EEPROM's write cycle is longer than the "
       "slowest speed waits; the EEPROM is slow or failing"},
      // One page, or the first page, is no write cycle's doing.
      {"one page differs", [] { lose_page(5); }, false,
       "the pager does not read back what was written: byte 28 sent 28, read FF, byte 29 sent "
       "29, read FF, byte 2A sent 2A, read FF and byte 2B sent 2B, read FF (and 4 more)"},
      {"the first page and another", [] { lose_page(0); lose_page(2); }, false,
       "the pager does not read back what was written: byte 00 sent 00, read FF, byte 01 sent "
       "01, read FF, byte 02 sent 02, read FF and byte 03 sent 03, read FF (and 12 more)"},
      {"stuck bits and an array entry",
       [] {
         databufin[0x42] ^= 0x18;
         rarray2[5] = 0;
       },
       false,
       "the pager does not read back what was written: byte 42 sent 42, read 5A and decoder "
       "array 2 entry 5 sent 01, read 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cause(c.damage, c.at_slowest), c.cause);
  }
}

}  // namespace
