// The layout of the pager's memory image (the AT24C02's 256 bytes), of its decoder arrays and of
// the configuration file, every offset and length named once. Header only: the editor and the
// simulated pager both use it.
#pragma once

#include <cstdint>

namespace layout {

// ---- The memory image ----
inline constexpr int image_size = 256;

inline constexpr int tones = 0x0E;  // six tones of two bytes: A, B, C, D, power on, low cell
inline constexpr int tone_count = 6;
inline constexpr int tone_size = 2;
inline constexpr int times = 0x1C;  // alert time 1-0, display time 3-2, urgent call 6-4
inline constexpr int hold_time = 0x1D;
inline constexpr int msg_types = 0x1E;  // bit n: message type of address n + 1
inline constexpr int language = 0x1F;   // character set in bits 3-0, menu language in bits 7-4
inline constexpr std::uint8_t charset_bits = 0x0F, menulan_bits = 0xF0;
inline constexpr int menulan_shift = 4;
inline constexpr int contrast = 0x21;
inline constexpr int flags = 0x22;       // the page 3 options of one bit each
inline constexpr int disp_types = 0x23;  // one byte per address, display types A-D in bit pairs
inline constexpr int disp_type_bits = 2;
inline constexpr std::uint8_t disp_type_mask = 0x03;
inline constexpr int repeat = 0x27;      // repeat call check in bits 1-0
inline constexpr std::uint8_t repeat_bits = 0x03;
inline constexpr int hello = 0x30;
inline constexpr int hello_size = 20;
inline constexpr int heads = 0x44;  // the Chinese, English and clear head bytes
inline constexpr int head_count = 3;
inline constexpr int titles = 0x48;  // folder k's title at titles + title_size * k
inline constexpr int title_size = 9;
inline constexpr int folder_count = 16;
inline constexpr int slots = 0xD8;  // folder k: first slot at slots + 2k, last slot after it
inline constexpr std::uint8_t slot_inactive = 0xFF;  // as a first slot: the folder is inactive
inline constexpr int chan_freq = 0xF8;  // two digits a byte, first in the high nibble
inline constexpr int chan_freq_size = 4;
inline constexpr int model_num = 0xFC;  // two characters a byte
inline constexpr int model_num_size = 3;
inline constexpr int checksum = 0xFF;  // the complement of the sum of bytes 0-254

// Bytes that no field owns: every build carries them over from the image last read or loaded.
struct Range {
  int first, last;
};
inline constexpr Range carried_bytes[] = {{0x00, 0x0D}, {0x1A, 0x1B}, {0x20, 0x20},
                                          {0x28, 0x2F}, {0x47, 0x47}};
// Bits that no field owns inside bytes that the build makes.
inline constexpr std::uint8_t carried_times = 0x80;
inline constexpr std::uint8_t carried_msg_types = 0xF0;
inline constexpr std::uint8_t carried_repeat = 0xF8;

// ---- The decoder arrays: one byte per bit, bit 0 first ----
inline constexpr int array_bits = 38;

// Arrays 1 and 2 hold two addresses each: an inactive flag, then an 18-bit address field.
inline constexpr int first_inactive = 0, first_address = 1;
inline constexpr int second_inactive = 19, second_address = 20;
inline constexpr int address_bits = 18;

// Entries of array 3.
namespace a3 {
inline constexpr int frame12 = 0;  // three bits: the frame of addresses 1 and 2
inline constexpr int frame34 = 3;  // the frame of addresses 3 and 4
inline constexpr int frame_bits = 3;
inline constexpr int baud = 7;
inline constexpr int rece_high = 9, rece_low = 10;  // the reception time, two bits
inline constexpr int callend_set = 17, callend_value = 18;
// Entries that a build takes over from the array last read or loaded.
inline constexpr int carried_single = 23;
inline constexpr int carried_first = 25, carried_last = 35;
// Entries with a fixed value: set before every write and save, tested after every read and load
// (24 only set).
inline constexpr int fixed_ones[] = {6, 8, 37};
inline constexpr int fixed_zeros[] = {13, 14, 15, 16, 19, 21, 22, 36};
inline constexpr int fixed_zero_unchecked = 24;
}  // namespace a3

// ---- The configuration file: the image, then arrays 1, 2 and 3 ----
inline constexpr int file_image = 0;
inline constexpr int file_array1 = file_image + image_size;      // 256
inline constexpr int file_array2 = file_array1 + array_bits;     // 294
inline constexpr int file_array3 = file_array2 + array_bits;     // 332
inline constexpr int file_size = file_array3 + array_bits;       // 370

}  // namespace layout
