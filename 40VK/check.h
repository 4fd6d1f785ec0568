// Data checks: the public folder lengths before a write or save, and the data read from a pager
// or loaded from a file before they are decoded.
#pragma once

#include <cstdint>

#include "40VK/layout.h"

inline constexpr int pbox_slots = 100;  // public message slots the folders share

std::uint8_t chk_pboxlength();  // 1 when the folder lengths are acceptable
void correct_pboxlength();
void inact_hafterpbox(std::uint8_t wheremode);
// The checksum test of data read or loaded: 1 when byte 255 of databufin is its checksum and the
// fixed entries of rarray3 hold their values.
std::uint8_t chkcs();
void comchkcs();
// What the checks of data read or loaded found.
namespace readcheck {
inline constexpr std::uint8_t passed = 1;          // nothing wrong: the data may be decoded
inline constexpr std::uint8_t checksum_error = 2;  // the checksum or the fixed entries of array 3
inline constexpr std::uint8_t data_error = 3;      // values that chkdata corrected
}  // namespace readcheck
// The tests of comchkcs without its screen: chkdata's corrections are made in place either way.
std::uint8_t chkreadside();
std::uint8_t chkdata();  // 1 when nothing needed correcting

// What the last chkdata corrected, beside its result: one entry for each byte or decoder array 3
// entry it changed, in the order it changed them, naming the check that changed it.
namespace correction {
inline constexpr std::uint8_t character_set = 0;
inline constexpr std::uint8_t menu_language = 1;
inline constexpr std::uint8_t contrast_base = 2;
inline constexpr std::uint8_t display_types = 3;
inline constexpr std::uint8_t repeat_call = 4;
inline constexpr std::uint8_t hello_message = 5;
inline constexpr std::uint8_t chinese_header = 6;
inline constexpr std::uint8_t english_header = 7;
inline constexpr std::uint8_t clear_header = 8;
inline constexpr std::uint8_t folder_titles = 9;
inline constexpr std::uint8_t slot_table = 10;
inline constexpr std::uint8_t reception_time = 11;
inline constexpr std::uint8_t call_end = 12;
inline constexpr std::uint8_t count = 13;  // the checks, in the order chkdata runs them
}  // namespace correction
struct Correction {
  std::uint8_t check;   // correction::...
  std::uint16_t place;  // the byte's offset in the 370-byte file layout (layout::file_*)
  std::uint8_t was, now;
};
// The most entries one chkdata can make: every byte and entry that a check may change.
inline constexpr int corrections_max =
    2 /* the language byte, by two checks */ + 1 /* contrast */ + 4 /* display types */ +
    1 /* repeat */ + layout::hello_size + layout::head_count +
    layout::title_size * layout::folder_count + 2 * layout::folder_count +
    2 /* the reception time */ + 2 /* the call end */;
extern Correction corrections[corrections_max];
extern std::uint16_t correction_count;
void check_startvalues();
