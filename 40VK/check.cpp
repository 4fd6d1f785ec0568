// Data checks: the public folder lengths before a write or save, and an image with its decoder
// arrays read from a pager or loaded from a file, before they are decoded.
#include "40VK/check.h"

#include <cstring>
#include <iterator>

#include "40VK/codec.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/edit.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"

namespace {

int folder_length(int k) { return typed_number(pubbox[k].length); }

// The folder that the current field names; submode is read as a folder number whatever page is
// shown, but never beyond the folder table.
bool current_folder_empty() { return submode < 16 && folder_length(submode) == 0; }

}  // namespace

std::uint8_t chk_pboxlength() {
  if (current_folder_empty()) return 0;
  int tempbuf1 = 0;
  for (int k = 0; k < 16 && pubbox[k].active == 0; ++k) {
    const int tempbuf2 = folder_length(k);
    tempbuf1 += tempbuf2;
    if (tempbuf1 > pbox_slots) return 0;
  }
  return 1;
}

void correct_pboxlength() {
  const std::uint8_t temp_mode = mode;
  const std::uint8_t temp_submode = submode;

  if (current_folder_empty()) {
    pubbox[submode].length[0] = '0';
    pubbox[submode].length[1] = '1';
  }

  int tempbuf1 = 0;
  for (int k = 0; k < 16 && pubbox[k].active == 0; ++k) {
    const int tempbuf2 = folder_length(k);
    if (tempbuf1 + tempbuf2 > pbox_slots) {
      const int rest = pbox_slots - tempbuf1;
      if (rest != 0) {
        dadp_pboxlength(static_cast<std::uint8_t>(rest), static_cast<std::uint8_t>(k));
        inact_hafterpbox(static_cast<std::uint8_t>(k + 1));
      } else {
        inact_hafterpbox(static_cast<std::uint8_t>(k));
      }
      break;
    }
    tempbuf1 += tempbuf2;
  }

  dispconfig();  // leaves digit at 0
  mode = temp_mode;
  submode = temp_submode;
}

void inact_hafterpbox(std::uint8_t wheremode) {
  for (int k = wheremode; k < 16; ++k) pubbox[k].active = 1;
}

Correction corrections[corrections_max];
std::uint16_t correction_count = 0;

void check_startvalues() {
  std::memset(corrections, 0, sizeof corrections);  // the padding too, as at program start
  correction_count = 0;
}

namespace {

using namespace layout;

// The highest character set and menu language the editor offers ("RUSSIA", "RUSSIAN").
constexpr int last_charset = static_cast<int>(std::size(text_charset)) - 1;
constexpr int last_menulan = static_cast<int>(std::size(text_menulan)) - 1;
// The repeat call check value beyond its list.
constexpr int repeat_beyond = static_cast<int>(std::size(text_repeatcall));
// The four display types of an address byte at their default.
constexpr std::uint8_t default_disp_types = [] {
  std::uint8_t b = 0;
  for (int t = 0; t < 4; ++t)
    b = static_cast<std::uint8_t>(b | default_disptype << (disp_type_bits * t));
  return b;
}();

bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// Head codes that a head byte must not hold.
bool bad_head(std::uint8_t b) { return b == 0 || b == 4 || b == 10 || b == 14 || b == 15; }

// Puts `now` into the byte at `place` of the file layout (databufin, or rarray3 beyond the
// image) on behalf of `check`, and notes the change when it is one.
void correct(std::uint8_t check, int place, std::uint8_t now) {
  std::uint8_t& at = place < file_array1 ? databufin[place - file_image] : rarray3[place - file_array3];
  if (at != now && correction_count < corrections_max)
    corrections[correction_count++] =
        Correction{check, static_cast<std::uint16_t>(place), at, now};
  at = now;
}

void correct_image(std::uint8_t check, int offset, std::uint8_t now) {
  correct(check, file_image + offset, now);
}

void correct_array3(std::uint8_t check, int entry, std::uint8_t now) {
  correct(check, file_array3 + entry, now);
}

// Replaces every byte that is not printable by '?'; true when any was replaced.
bool printable_run(std::uint8_t check, int first, int count) {
  bool replaced = false;
  for (int i = first; i < first + count; ++i)
    if (!printable(databufin[i])) {
      correct_image(check, i, '?');
      replaced = true;
    }
  return replaced;
}

// The folder slot table is sound when the entries in use come first, each has a length of 1 to
// 255 slots with its last slot not below its first, and together they hold at most 100 slots.
bool slot_table_wrong() {
  const std::uint8_t* table = databufin + slots;

  std::uint8_t previous = 0;  // the entry before the first counts as in use (not empty)
  int detect = 0;
  for (int k = 0; k < folder_count; ++k) {
    const std::uint8_t empty = table[2 * k] == slot_inactive ? 1 : 0;
    if (empty != previous) ++detect;
    previous = empty;
  }
  if (detect > 1) return true;

  detect = 0;
  for (int k = 0; k < folder_count; ++k) {
    if (table[2 * k] == slot_inactive) continue;
    const auto length = static_cast<std::uint8_t>(table[2 * k + 1] - table[2 * k] + 1);
    if (length == 0) return true;
    detect += length;
  }
  if (detect > pbox_slots) return true;

  for (int k = 0; k < folder_count; ++k)
    if (table[2 * k] != slot_inactive && table[2 * k + 1] < table[2 * k]) return true;
  return false;
}

}  // namespace

std::uint8_t chkdata() {
  std::uint8_t error = 0;
  const std::uint8_t* in = databufin;
  correction_count = 0;

  if ((in[language] & charset_bits) > last_charset) {
    correct_image(correction::character_set, language,
                  static_cast<std::uint8_t>(in[language] & menulan_bits));
    error = 1;
  }
  if ((in[language] >> menulan_shift) > last_menulan) {
    correct_image(correction::menu_language, language,
                  static_cast<std::uint8_t>(in[language] & charset_bits));
    error = 1;
  }
  if (in[contrast] < contbase_min || in[contrast] > contbase_max) {
    correct_image(correction::contrast_base, contrast,
                  static_cast<std::uint8_t>(typed_number(default_lcdcontbase)));
    error = 1;
  }
  for (int a = 0; a < 4; ++a)
    for (int type = 0; type < 4; ++type)
      if (((in[disp_types + a] >> (disp_type_bits * type)) & disp_type_mask) == disptype_never) {
        correct_image(correction::display_types, disp_types + a, default_disp_types);
        error = 1;
      }
  if ((in[repeat] & repeat_bits) == repeat_beyond) {
    correct_image(correction::repeat_call, repeat,
                  static_cast<std::uint8_t>(in[repeat] & ~repeat_bits));
    error = 1;
  }
  if (printable_run(correction::hello_message, hello, hello_size)) error = 1;
  const std::uint8_t default_heads[head_count] = {
      c2_to_b8(default_chihead), c2_to_b8(default_enghead), c2_to_b8(default_clrhead)};
  static const std::uint8_t head_checks[head_count] = {
      correction::chinese_header, correction::english_header, correction::clear_header};
  for (int h = 0; h < head_count; ++h)
    if (bad_head(in[heads + h])) {
      correct_image(head_checks[h], heads + h, default_heads[h]);
      error = 1;
    }
  if (printable_run(correction::folder_titles, titles, folder_count * title_size)) error = 1;

  const std::uint8_t pboxerror = slot_table_wrong() ? 1 : 0;
  if (pboxerror) {
    // Sixteen folders of one slot each.
    for (int k = 0; k < folder_count; ++k) {
      correct_image(correction::slot_table, slots + 2 * k, static_cast<std::uint8_t>(k));
      correct_image(correction::slot_table, slots + 2 * k + 1, static_cast<std::uint8_t>(k));
    }
    error = 1;
  }

  // The reception time follows the baud rate; a baud entry that is neither 0 nor 1 is left alone.
  const std::uint8_t* const a = rarray3;
  if (a[a3::baud] == 0 && !(a[a3::rece_high] == 1 && a[a3::rece_low] == 0)) {
    correct_array3(correction::reception_time, a3::rece_high, 1);
    correct_array3(correction::reception_time, a3::rece_low, 0);
    error = 1;
  }
  if (a[a3::baud] == 1 && !(a[a3::rece_high] == 1 && a[a3::rece_low] == 1)) {
    correct_array3(correction::reception_time, a3::rece_high, 1);
    correct_array3(correction::reception_time, a3::rece_low, 1);
    error = 1;
  }
  if (a[a3::callend_set] != 0) {
    correct_array3(correction::call_end, a3::callend_set, 0);
    correct_array3(correction::call_end, a3::callend_value, 0);
    error = 1;
  }
  return error == 0 ? 1 : 0;
}

std::uint8_t chkcs() {
  return checksum254(databufin) == databufin[layout::checksum] && chk5001rarray3() == 0 ? 1 : 0;
}

std::uint8_t chkreadside() {
  if (chkcs() == 0) {
    chkdata();  // corrects what it can; the user decides whether to take the data
    return readcheck::checksum_error;
  }
  return chkdata() == 0 ? readcheck::data_error : readcheck::passed;
}

void comchkcs() {
  const std::uint8_t found = chkreadside();
  if (found != readcheck::passed) {
    dispcommsg(found == readcheck::checksum_error ? msg::checksum_error : msg::data_error);
    commode = step::take_data;
    return;
  }
  conv_databufin();
  dispconfig();
  dispcommsg(msg::menu);
  work = workstate::choosing;
}
