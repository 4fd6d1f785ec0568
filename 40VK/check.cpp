// Data checks: the public folder lengths before a write or save, and an image with its decoder
// arrays read from a pager or loaded from a file, before they are decoded.
#include "40VK/check.h"

#include "40VK/codec.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/screen.h"

namespace {

constexpr int max_slots = 100;  // public message slots the folders share

int folder_length(int k) { return dpda_lcdholdtime(pubbox[k].length, 2); }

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
    if (tempbuf1 > max_slots) return 0;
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
    if (tempbuf1 + tempbuf2 > max_slots) {
      const int rest = max_slots - tempbuf1;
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
