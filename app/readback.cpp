// The cause of a read-back that differs (app/readback.h).
#include "app/readback.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "40VK/config.h"
#include "40VK/layout.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/keys.h"

namespace k40 {

namespace {

constexpr int page_bytes = 8;  // the AT24C02's page
constexpr int pages = layout::image_size / page_bytes;
constexpr std::size_t named_at_most = 4;  // differences named one by one

std::uint8_t* const sent_arrays[3] = {warray1, warray2, warray3};
std::uint8_t* const read_arrays[3] = {rarray1, rarray2, rarray3};
constexpr int array_places[3] = {layout::file_array1, layout::file_array2, layout::file_array3};

bool all_of(const std::uint8_t* bytes, int count, std::uint8_t value) {
  for (int i = 0; i < count; ++i)
    if (bytes[i] != value) return false;
  return true;
}

bool image_differs() {
  for (int i = 0; i < layout::image_size; ++i)
    if (databufin[i] != databufout[i]) return true;
  return false;
}

bool arrays_differ() {
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < layout::array_bits; ++i)
      if (sent_arrays[n][i] != read_arrays[n][i]) return true;
  return false;
}

// An absent EEPROM leaves SDA to the adapter's pull-up; an absent decoder leaves its data line
// high, a 0 bit.
bool eeprom_silent() {
  return image_differs() && all_of(databufin, layout::image_size, 0xFF);
}
bool decoder_silent() {
  if (!arrays_differ()) return false;
  for (const std::uint8_t* a : read_arrays)
    if (!all_of(a, layout::array_bits, 0)) return false;
  return true;
}

// The pages of the image that differ.
std::vector<int> pages_that_differ() {
  std::vector<int> v;
  for (int p = 0; p < pages; ++p)
    for (int i = p * page_bytes; i < (p + 1) * page_bytes; ++i)
      if (databufin[i] != databufout[i]) {
        v.push_back(p);
        break;
      }
  return v;
}

// A write cycle longer than the wait after a page loses the pages that arrive while the EEPROM
// is busy; the first page always finds it idle. So: the first page right, two or more others
// wrong, the arrays right.
bool pages_lost() {
  const std::vector<int> v = pages_that_differ();
  return v.size() >= 2 && v[0] != 0 && !arrays_differ();
}

// At a wait of just under the write cycle (High 1) each page taken loses the next one.
bool every_second_page() {
  const std::vector<int> v = pages_that_differ();
  for (const int p : v)
    if (p % 2 != v[0] % 2) return false;
  return true;
}

std::string listed(const std::vector<std::string>& parts) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i)
    s += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return s;
}

// "byte 42 sent 18, read 00; decoder array 2 entry 4 sent 01, read 00 (and 3 more)".
std::string differences(bool image) {
  std::vector<std::string> named;
  std::size_t count = 0;
  const auto add = [&](int place, unsigned sent, unsigned read) {
    if (++count <= named_at_most)
      named.push_back(textkeys::place_name(place) + " sent " + textkeys::hex2(sent) + ", read " +
                      textkeys::hex2(read));
  };
  if (image)
    for (int i = 0; i < layout::image_size; ++i)
      if (databufin[i] != databufout[i]) add(layout::file_image + i, databufout[i], databufin[i]);
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < layout::array_bits; ++i)
      if (sent_arrays[n][i] != read_arrays[n][i])
        add(array_places[n] + i, sent_arrays[n][i], read_arrays[n][i]);
  std::string s = listed(named);
  if (count > named.size()) s += " (and " + std::to_string(count - named.size()) + " more)";
  return s;
}

const char* const check_connection =
    "check the clip on the pager, the pager's supply and the adapter's wiring";

}  // namespace

Readback readback_case() {
  if (eeprom_silent() || decoder_silent()) return Readback::no_answer;
  if (pages_lost()) return Readback::pages_lost;
  return Readback::differs;
}

std::string readback_cause(bool at_slowest, const std::string& slowest) {
  switch (readback_case()) {
    case Readback::no_answer: {
      std::vector<std::string> silent;
      if (eeprom_silent()) silent.push_back("the EEPROM (it reads all FF)");
      if (decoder_silent()) silent.push_back("the decoder (it reads all 0)");
      return "no answer from " + listed(silent) + "; " + check_connection;
    }
    case Readback::pages_lost: {
      const std::vector<int> v = pages_that_differ();
      std::vector<std::string> lost;
      for (const int p : v) lost.push_back(std::to_string(p));
      const std::string pages_named =
          v.size() <= 4 ? listed(lost) : lost[0] + ", " + lost[1] + ", ... " + lost.back();
      const std::string which =
          (every_second_page() ? std::string("every second page of the image was lost")
                               : std::to_string(v.size()) + " pages of the image were lost") +
          " (pages " + pages_named + ")";
      return which + (at_slowest ? ": the EEPROM's write cycle is longer than the slowest speed "
                                   "waits; the EEPROM is slow or failing"
                                 : ": the EEPROM's write cycle is longer than this speed waits; "
                                   "try a slower --speed, up to \"" + slowest + "\"");
    }
    case Readback::differs: break;
  }
  return "the pager does not read back what was written: " + differences(true);
}

std::string readback_cause() {
  static const std::string slowest = "Low 5";
  const std::string in_use(text_syncdelay[syncdelay], strnlen(text_syncdelay[syncdelay],
                                                              sizeof text_syncdelay[syncdelay]));
  return readback_cause(in_use.compare(0, slowest.size(), slowest) == 0, slowest);
}

std::string arrays_cause() {
  if (decoder_silent())
    return std::string("no answer from the decoder (it reads all 0); ") + check_connection;
  return "the decoder does not read back what was written: " + differences(false);
}

}  // namespace k40
