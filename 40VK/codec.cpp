// Field codecs: pager addresses to and from decoder bits, decimal fields to and from bytes, and
// the hexadecimal, channel-frequency and model-number nibble codes.
#include "40VK/codec.h"

#include "40VK/config.h"

namespace {

// The address ranges the decoder cannot take: address field 0, the address fields of the POCSAG
// idle and synchronisation codewords, and the all-ones field together with anything beyond 21 bits.
bool pn_excluded(std::uint32_t number) {
  return number <= 7 || (number >= 2007664 && number <= 2007671) ||
         (number >= 2045056 && number <= 2045063) || number >= 2097144;
}

std::uint8_t nibble(std::uint8_t data4bit, char horl) {
  return static_cast<std::uint8_t>(horl == 'H' ? (data4bit >> 4) & 0x0F : data4bit & 0x0F);
}

// Writes the decimal digits of value (below 10^count) as count characters, most significant
// first; each digit is stored as 0x30 OR digit.
void put_digits(char* dest, unsigned value, int count) {
  static const unsigned weights[3] = {100, 10, 1};
  for (int i = 0; i < count; ++i) dest[i] = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned w = weights[3 - count + i];
    const unsigned q = i == 0 ? value / w : (value % (w * 10)) / w;
    dest[i] = static_cast<char>(0x30 | q);
  }
}

std::uint8_t hex_nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  // The editor hands this codec hexadecimal digits only; anything else counts as the digit 0.
  return 0;
}

std::uint8_t modelnum_nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0x0F;  // a space, as is anything else the pager cannot show
}

std::uint8_t chanfreq_nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c == '.') return 0x0E;
  return 0x0C;  // a space, as is anything else
}

std::uint8_t pair(char high, char low, std::uint8_t (*code)(char)) {
  return static_cast<std::uint8_t>((code(high) << 4) | code(low));
}

}  // namespace

void dadp_pn(const std::uint8_t* datapn, const std::uint8_t* frame, char* disppn) {
  // Any nonzero entry counts as a 1 bit, so that arrays from outside (which may hold any byte)
  // still decode to seven digits of an address of at most 21 bits.
  std::uint32_t number = 0;
  for (int i = 0; i < 18; ++i)
    if (datapn[i] != 0) number |= std::uint32_t{1} << (20 - i);
  for (int i = 0; i < 3; ++i)
    if (frame[i] != 0) number |= std::uint32_t{1} << i;

  static const std::uint32_t weights[6] = {1000000, 100000, 10000, 1000, 100, 10};
  for (int i = 0; i < 6; ++i) {
    char d = '0';
    while (number >= weights[i]) {
      number -= weights[i];
      ++d;
    }
    disppn[i] = d;
  }
  disppn[6] = static_cast<char>('0' + number);
}

std::uint8_t dpda_pn(const char* disppn, std::uint8_t* datapn, std::uint8_t* frame) {
  // Work on a zeroed copy of at most 7 characters, so that a short string reads as trailing
  // zero digits and nothing beyond its terminator is looked at.
  char work[8] = {};
  for (int i = 0; i < 7 && disppn[i] != '\0'; ++i) work[i] = disppn[i];

  std::uint32_t number = 0;
  for (int i = 0; i < 7; ++i) number = number * 10 + (static_cast<std::uint8_t>(work[i]) & 0x0F);
  if (pn_excluded(number)) return 0;

  for (int i = 0; i < 3; ++i) frame[i] = static_cast<std::uint8_t>((number >> i) & 1);
  number >>= 3;
  for (int i = 17; i >= 0; --i) {
    datapn[i] = static_cast<std::uint8_t>(number & 1);
    number >>= 1;
  }
  return 1;
}

std::uint8_t compadr(const std::uint8_t* adr1, const std::uint8_t* adr2) {
  for (int i = 0; i < 18; ++i)
    if (adr1[i] != adr2[i]) return 0;
  return 1;
}

void dadp_lcdholdtime(std::uint8_t datanum) { put_digits(lcdholdtime, datanum, 3); }

void dadp_lcdcontbase(std::uint8_t datanum) { put_digits(lcdcontbase, datanum, 2); }

void dadp_pboxlength(std::uint8_t datanum, std::uint8_t submode_no) {
  // Two digits: a value of 100 or more gives a tens character past '9' (100 is ":0"), which
  // dpda_lcdholdtime reads back as the same value.
  char* dest = pubbox[submode_no & 0x0F].length;
  dest[0] = static_cast<char>(0x30 | (datanum / 10));
  dest[1] = static_cast<char>(0x30 | (datanum % 10));
}

int dpda_lcdholdtime(const char* data3char, std::uint8_t digitno) {
  const int count = digitno == 3 ? 3 : 2;
  int value = 0;
  for (int i = 0; i < count; ++i) value = value * 10 + (static_cast<std::uint8_t>(data3char[i]) & 0x0F);
  return value;
}

char b4_to_c1(std::uint8_t data4bit, char horl) {
  const std::uint8_t n = nibble(data4bit, horl);
  return static_cast<char>(n <= 9 ? '0' + n : 'A' + (n - 10));
}

char dadp_modelnum(std::uint8_t data4bit, char horl) {
  const std::uint8_t n = nibble(data4bit, horl);
  if (n == 0x0F) return ' ';
  return static_cast<char>(n <= 9 ? '0' + n : 'A' + (n - 10));
}

char dadp_chanfreq(std::uint8_t data4bit, char horl) {
  const std::uint8_t n = nibble(data4bit, horl);
  if (n <= 9) return static_cast<char>('0' + n);
  return n == 0x0E ? '.' : ' ';
}

std::uint8_t c2_to_b8(const char* c) { return pair(c[0], c[1], hex_nibble); }

std::uint8_t dpda_modelnum(const char* c) { return pair(c[0], c[1], modelnum_nibble); }

std::uint8_t dpda_chanfreq(const char* c) { return pair(c[0], c[1], chanfreq_nibble); }
