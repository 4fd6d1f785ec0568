// The pager memory image and the three decoder arrays: building them from the configuration
// (conv_databufout) and decoding them back into it (conv_databufin), the image checksum, the
// 256-byte copy and the test of the fixed entries of a decoder array 3 that was read or loaded.
#include "40VK/image.h"

#include "40VK/codec.h"
#include "40VK/config.h"

std::uint8_t tempdatabufin[256];

namespace {

// Image offsets.
constexpr int off_tones = 14;  // six tones of two bytes each, 14-25
constexpr int off_times = 28;
constexpr int off_holdtime = 29;
constexpr int off_msgtype = 30;
constexpr int off_language = 31;
constexpr int off_contrast = 33;
constexpr int off_flags = 34;
constexpr int off_disptype = 35;  // one byte per address, 35-38
constexpr int off_repeat = 39;
constexpr int off_hello = 48;
constexpr int off_heads = 68;  // chihead, enghead, clrhead
constexpr int off_titles = 72;
constexpr int off_slots = 216;
constexpr int off_chanfreq = 248;
constexpr int off_modelnum = 252;
constexpr int off_checksum = 255;

// Bytes the editor does not interpret at all: every build copies them from databufin.
constexpr struct {
  int first, last;
} carried_bytes[] = {{0, 13}, {26, 27}, {32, 32}, {40, 47}, {71, 71}};

// Bits the editor does not interpret inside bytes it builds.
constexpr std::uint8_t carried_times = 0x80;    // byte 28 bit 7
constexpr std::uint8_t carried_msgtype = 0xF0;  // byte 30 bits 7-4
constexpr std::uint8_t carried_repeat = 0xF8;   // byte 39 bits 7-3

char* const tones[6] = {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone};

// A bit entry as the decoder reads it: arrays from outside may hold any byte, and every nonzero
// entry counts as a 1 bit.
std::uint8_t bit(std::uint8_t entry) { return entry != 0 ? 1 : 0; }

bool active(int a) { return address[a].pnenable == 1; }

bool same_frame(const std::uint8_t* f1, const std::uint8_t* f2) {
  return f1[0] == f2[0] && f1[1] == f2[1] && f1[2] == f2[2];
}

// Encodes the two addresses of one pair into `array` and its frame entries; returns 9 when
// both are valid and fit one frame, or the result code of the fault.
std::uint8_t encode_pair(int first, std::uint8_t* array, std::uint8_t* frame) {
  const auto code = static_cast<std::uint8_t>(first);  // 0 or 2: invalid first address
  if (dpda_pn(address[first].pn, array + 1, frame) == 0) return code;
  const std::uint8_t first_frame[3] = {frame[0], frame[1], frame[2]};
  if (dpda_pn(address[first + 1].pn, array + 20, frame) == 0) return static_cast<std::uint8_t>(code + 1);
  if (!same_frame(frame, first_frame) && active(first)) {
    if (active(first + 1)) return first == 0 ? 7 : 8;
    // The pair has one frame: that of its first address while it is active.
    for (int i = 0; i < 3; ++i) frame[i] = first_frame[i];
  }
  return 9;
}

const std::uint8_t* address_field(int a) {
  return (a < 2 ? warray1 : warray2) + (a % 2 == 0 ? 1 : 20);
}

bool duplicate(int a, int b) {
  return active(a) && active(b) && compadr(address_field(a), address_field(b)) == 1;
}

std::uint8_t check_duplicates() {
  if (duplicate(0, 1)) return 4;
  // Addresses of different pairs can only collide when the pairs share a frame.
  if (same_frame(warray3, warray3 + 3)) {
    if (duplicate(0, 2) || duplicate(0, 3)) return 4;
    if (duplicate(1, 2) || duplicate(1, 3)) return 5;
  }
  if (duplicate(2, 3)) return 6;
  return 9;
}

std::uint8_t low_byte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

void build_image() {
  std::uint8_t* out = databufout;
  const std::uint8_t* in = databufin;

  for (const auto& r : carried_bytes)
    for (int i = r.first; i <= r.last; ++i) out[i] = in[i];

  for (int t = 0; t < 6; ++t) {
    out[off_tones + 2 * t] = c2_to_b8(tones[t]);
    out[off_tones + 2 * t + 1] = c2_to_b8(tones[t] + 2);
  }

  const bool urgent = urgcalltype != 4;
  out[off_times] = low_byte((in[off_times] & carried_times) | (urgent ? 0x40 : 0) |
                            (urgcalltype & 3) << 4 | (msgdisptime & 3) << 2 | (alerttime & 3));
  out[off_holdtime] = low_byte(dpda_lcdholdtime(lcdholdtime, 3));

  int msg = in[off_msgtype] & carried_msgtype;
  for (int a = 0; a < 4; ++a) msg |= (address[a].msgtype & 1) << a;
  out[off_msgtype] = low_byte(msg);
  out[off_language] = low_byte((menulan & 0x0F) << 4 | (charset & 0x0F));
  out[off_contrast] = low_byte(dpda_lcdholdtime(lcdcontbase, 2));
  out[off_flags] = low_byte((pboxmode & 1) | (numchar & 1) << 1 | (remindalt & 1) << 2 |
                            (lowcelldelay & 1) << 3 | (pubcallno & 1) << 4 |
                            (dateformat & 1) << 5 | (autospacing & 1) << 6);
  for (int a = 0; a < 4; ++a)
    out[off_disptype + a] =
        low_byte((address[a].disptypea & 3) | (address[a].disptypeb & 3) << 2 |
                 (address[a].disptypec & 3) << 4 | (address[a].disptyped & 3) << 6);
  out[off_repeat] = low_byte((in[off_repeat] & carried_repeat) | (repeatcall & 3));

  for (int i = 0; i < 20; ++i) out[off_hello + i] = static_cast<std::uint8_t>(hellomsg[i]);
  out[off_heads] = c2_to_b8(chihead);
  out[off_heads + 1] = c2_to_b8(enghead);
  out[off_heads + 2] = c2_to_b8(clrhead);
  for (int k = 0; k < 16; ++k)
    for (int i = 0; i < 9; ++i) out[off_titles + 9 * k + i] = static_cast<std::uint8_t>(pubbox[k].title[i]);

  // Consecutive slot runs for the active folders; an inactive folder gets 0xFF as its first
  // slot and keeps whatever an earlier build left in its last-slot byte.
  std::uint8_t c = 0;
  for (int k = 0; k < 16; ++k) {
    if (pubbox[k].active == 1) {
      out[off_slots + 2 * k] = 0xFF;
      continue;
    }
    const std::uint8_t n = low_byte(dpda_lcdholdtime(pubbox[k].length, 2));
    out[off_slots + 2 * k] = c;
    out[off_slots + 2 * k + 1] = low_byte(c + n - 1);
    c = low_byte(c + n);
  }

  for (int i = 0; i < 4; ++i) out[off_chanfreq + i] = dpda_chanfreq(channelfreq + 2 * i);
  for (int i = 0; i < 3; ++i) out[off_modelnum + i] = dpda_modelnum(modelnum + 2 * i);
}

}  // namespace

std::uint8_t conv_databufout() {
  std::uint8_t result = encode_pair(0, warray1, warray3);
  if (result != 9) return result;
  result = encode_pair(2, warray2, warray3 + 3);
  if (result != 9) return result;
  result = check_duplicates();
  if (result != 9) return result;

  build_image();
  databufout[off_checksum] = checksum254(databufout);

  warray1[0] = active(0) ? 0 : 1;
  warray1[19] = active(1) ? 0 : 1;
  warray2[0] = active(2) ? 0 : 1;
  warray2[19] = active(3) ? 0 : 1;

  if (callend == 0 || callend == 1) {
    warray3[17] = 1;
    warray3[18] = callend;
  } else {
    warray3[17] = 0;  // entry 18 is left alone
  }

  warray3[7] = baudrate == 0 ? 0 : 1;
  recestime = baudrate == 0 ? 2 : 3;
  warray3[9] = (recestime >> 1) & 1;
  warray3[10] = recestime & 1;

  // Entries the editor does not interpret pass through from the array last read or loaded.
  warray3[23] = bit(rarray3[23]);
  for (int i = 25; i <= 35; ++i) warray3[i] = bit(rarray3[i]);
  return 9;
}

void conv_databufin() {
  const std::uint8_t* in = databufin;

  for (int t = 0; t < 6; ++t)
    for (int i = 0; i < 2; ++i) {
      const std::uint8_t b = in[off_tones + 2 * t + i];
      tones[t][2 * i] = b4_to_c1(b, 'H');
      tones[t][2 * i + 1] = b4_to_c1(b, 'L');
    }

  const std::uint8_t times = in[off_times];
  alerttime = times & 3;
  msgdisptime = (times >> 2) & 3;
  urgcalltype = (times & 0x40) != 0 ? (times >> 4) & 3 : 4;
  dadp_lcdholdtime(in[off_holdtime]);

  for (int a = 0; a < 4; ++a) address[a].msgtype = (in[off_msgtype] >> a) & 1;
  charset = in[off_language] & 0x0F;
  menulan = (in[off_language] >> 4) & 0x0F;
  dadp_lcdcontbase(in[off_contrast]);

  const std::uint8_t flags = in[off_flags];
  pboxmode = flags & 1;
  numchar = (flags >> 1) & 1;
  remindalt = (flags >> 2) & 1;
  lowcelldelay = (flags >> 3) & 1;
  pubcallno = (flags >> 4) & 1;
  dateformat = (flags >> 5) & 1;
  autospacing = (flags >> 6) & 1;
  for (int a = 0; a < 4; ++a) {
    const std::uint8_t d = in[off_disptype + a];
    address[a].disptypea = d & 3;
    address[a].disptypeb = (d >> 2) & 3;
    address[a].disptypec = (d >> 4) & 3;
    address[a].disptyped = (d >> 6) & 3;
  }
  repeatcall = in[off_repeat] & 3;

  for (int i = 0; i < 20; ++i) hellomsg[i] = static_cast<char>(in[off_hello + i]);
  for (int k = 0; k < 16; ++k)
    for (int i = 0; i < 9; ++i) pubbox[k].title[i] = static_cast<char>(in[off_titles + 9 * k + i]);

  for (int k = 0; k < 16; ++k) {
    const std::uint8_t first = in[off_slots + 2 * k];
    const std::uint8_t last = in[off_slots + 2 * k + 1];
    if (first == 0xFF) {
      pubbox[k].active = 1;
      pubbox[k].length[0] = '0';
      pubbox[k].length[1] = '1';
    } else {
      pubbox[k].active = 0;
      dadp_pboxlength(low_byte(last - first + 1), static_cast<std::uint8_t>(k));
    }
  }

  for (int i = 0; i < 4; ++i) {
    channelfreq[2 * i] = dadp_chanfreq(in[off_chanfreq + i], 'H');
    channelfreq[2 * i + 1] = dadp_chanfreq(in[off_chanfreq + i], 'L');
  }
  for (int i = 0; i < 3; ++i) {
    modelnum[2 * i] = dadp_modelnum(in[off_modelnum + i], 'H');
    modelnum[2 * i + 1] = dadp_modelnum(in[off_modelnum + i], 'L');
  }

  dadp_pn(rarray1 + 1, rarray3, address[0].pn);
  dadp_pn(rarray1 + 20, rarray3, address[1].pn);
  dadp_pn(rarray2 + 1, rarray3 + 3, address[2].pn);
  dadp_pn(rarray2 + 20, rarray3 + 3, address[3].pn);
  address[0].pnenable = bit(rarray1[0]) == 0 ? 1 : 0;
  address[1].pnenable = bit(rarray1[19]) == 0 ? 1 : 0;
  address[2].pnenable = bit(rarray2[0]) == 0 ? 1 : 0;
  address[3].pnenable = bit(rarray2[19]) == 0 ? 1 : 0;

  if (bit(rarray3[17]) == 0)
    callend = 2;
  else
    callend = bit(rarray3[18]);
  baudrate = bit(rarray3[7]);
  recestime = static_cast<std::uint8_t>(2 * bit(rarray3[9]) + bit(rarray3[10]));
}

std::uint8_t checksum254(const std::uint8_t* startadr) {
  std::uint8_t sum = 0;
  for (int i = 0; i < 255; ++i) sum = static_cast<std::uint8_t>(sum + startadr[i]);
  return static_cast<std::uint8_t>(~sum);
}

void mov256(std::uint8_t* startadr1, const std::uint8_t* startadr2) {
  for (int i = 0; i < 256; ++i) startadr1[i] = startadr2[i];
}

std::uint8_t chk5001rarray3() {
  // The entries deflt5001warray3 fixes, except entry 24. They must hold exactly 0 or 1: an
  // array from outside with any other byte there was not written by this program.
  static const int ones[] = {6, 8, 37};
  static const int zeros[] = {13, 14, 15, 16, 19, 21, 22, 36};
  for (int i : ones)
    if (rarray3[i] != 1) return 1;
  for (int i : zeros)
    if (rarray3[i] != 0) return 1;
  return 0;
}

void image_startvalues() {
  for (std::uint8_t& b : tempdatabufin) b = 0;
}
