// The pager memory image and the three decoder arrays: building them from the configuration
// (conv_databufout) and decoding them back into it (conv_databufin), the image checksum, the
// 256-byte copy and the test of the fixed entries of a decoder array 3 that was read or loaded.
#include "40VK/image.h"

#include "40VK/codec.h"
#include "40VK/config.h"
#include "40VK/layout.h"

std::uint8_t tempdatabufin[layout::image_size];

namespace {

using namespace layout;

char* const tone_items[tone_count] = {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone};

// The urgent call type's bits in the times byte, and the index of "DISABLE".
constexpr std::uint8_t urgent_enabled = 0x40;
constexpr std::uint8_t urgent_disabled = 4;

// A bit entry as the decoder reads it: arrays from outside may hold any byte, and every nonzero
// entry counts as a 1 bit.
std::uint8_t bit(std::uint8_t entry) { return entry != 0 ? 1 : 0; }

bool active(int a) { return address[a].pnenable == 1; }

bool same_frame(const std::uint8_t* f1, const std::uint8_t* f2) {
  return f1[0] == f2[0] && f1[1] == f2[1] && f1[2] == f2[2];
}

// Encodes the two addresses of one pair into `array` and its frame entries; returns
// encode::ok when both are valid and fit one frame, or the result code of the fault.
std::uint8_t encode_pair(int first, std::uint8_t* array, std::uint8_t* frame) {
  const auto code = static_cast<std::uint8_t>(encode::bad_pn + first);
  if (dpda_pn(address[first].pn, array + first_address, frame) == 0) return code;
  const std::uint8_t first_frame[a3::frame_bits] = {frame[0], frame[1], frame[2]};
  if (dpda_pn(address[first + 1].pn, array + second_address, frame) == 0)
    return static_cast<std::uint8_t>(code + 1);
  if (!same_frame(frame, first_frame) && active(first)) {
    if (active(first + 1)) return first == 0 ? encode::frames_12 : encode::frames_34;
    // The pair has one frame: that of its first address while it is active.
    for (int i = 0; i < a3::frame_bits; ++i) frame[i] = first_frame[i];
  }
  return encode::ok;
}

const std::uint8_t* address_field(int a) {
  return (a < 2 ? warray1 : warray2) + (a % 2 == 0 ? first_address : second_address);
}

bool duplicate(int a, int b) {
  return active(a) && active(b) && compadr(address_field(a), address_field(b)) == 1;
}

// The result names the earlier of two equal addresses.
std::uint8_t check_duplicates() {
  constexpr auto same_as = [](int a) { return static_cast<std::uint8_t>(encode::same_address + a); };
  if (duplicate(0, 1)) return same_as(0);
  // Addresses of different pairs can only collide when the pairs share a frame.
  if (same_frame(warray3 + a3::frame12, warray3 + a3::frame34)) {
    if (duplicate(0, 2) || duplicate(0, 3)) return same_as(0);
    if (duplicate(1, 2) || duplicate(1, 3)) return same_as(1);
  }
  if (duplicate(2, 3)) return same_as(2);
  return encode::ok;
}

std::uint8_t low_byte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

int first_slot(int k) { return slots + 2 * k; }
int last_slot(int k) { return slots + 2 * k + 1; }

void build_image() {
  std::uint8_t* out = databufout;
  const std::uint8_t* in = databufin;

  for (const Range& r : carried_bytes)
    for (int i = r.first; i <= r.last; ++i) out[i] = in[i];

  for (int t = 0; t < tone_count; ++t) {
    out[tones + tone_size * t] = c2_to_b8(tone_items[t]);
    out[tones + tone_size * t + 1] = c2_to_b8(tone_items[t] + 2);
  }

  const bool urgent = urgcalltype != urgent_disabled;
  out[times] = low_byte((in[times] & carried_times) | (urgent ? urgent_enabled : 0) |
                        (urgcalltype & 3) << 4 | (msgdisptime & 3) << 2 | (alerttime & 3));
  out[hold_time] = low_byte(typed_number(lcdholdtime));

  int msg = in[msg_types] & carried_msg_types;
  for (int a = 0; a < 4; ++a) msg |= (address[a].msgtype & 1) << a;
  out[msg_types] = low_byte(msg);
  out[language] = low_byte((menulan & 0x0F) << 4 | (charset & 0x0F));
  out[contrast] = low_byte(typed_number(lcdcontbase));
  out[flags] = low_byte((pboxmode & 1) | (numchar & 1) << 1 | (remindalt & 1) << 2 |
                        (lowcelldelay & 1) << 3 | (pubcallno & 1) << 4 |
                        (dateformat & 1) << 5 | (autospacing & 1) << 6);
  for (int a = 0; a < 4; ++a)
    out[disp_types + a] =
        low_byte((address[a].disptypea & 3) | (address[a].disptypeb & 3) << 2 |
                 (address[a].disptypec & 3) << 4 | (address[a].disptyped & 3) << 6);
  out[repeat] = low_byte((in[repeat] & carried_repeat) | (repeatcall & 3));

  for (int i = 0; i < hello_size; ++i) out[hello + i] = static_cast<std::uint8_t>(hellomsg[i]);
  out[heads] = c2_to_b8(chihead);
  out[heads + 1] = c2_to_b8(enghead);
  out[heads + 2] = c2_to_b8(clrhead);
  for (int k = 0; k < folder_count; ++k)
    for (int i = 0; i < title_size; ++i)
      out[titles + title_size * k + i] = static_cast<std::uint8_t>(pubbox[k].title[i]);

  // Consecutive slot runs for the active folders; an inactive folder gets slot_inactive as its
  // first slot and keeps whatever an earlier build left in its last-slot byte.
  std::uint8_t c = 0;
  for (int k = 0; k < folder_count; ++k) {
    if (pubbox[k].active == 1) {
      out[first_slot(k)] = slot_inactive;
      continue;
    }
    const std::uint8_t n = low_byte(typed_number(pubbox[k].length));
    out[first_slot(k)] = c;
    out[last_slot(k)] = low_byte(c + n - 1);
    c = low_byte(c + n);
  }

  for (int i = 0; i < chan_freq_size; ++i) out[chan_freq + i] = dpda_chanfreq(channelfreq + 2 * i);
  for (int i = 0; i < model_num_size; ++i) out[model_num + i] = dpda_modelnum(modelnum + 2 * i);
}

}  // namespace

std::uint8_t conv_databufout() {
  std::uint8_t result = encode_pair(0, warray1, warray3 + a3::frame12);
  if (result != encode::ok) return result;
  result = encode_pair(2, warray2, warray3 + a3::frame34);
  if (result != encode::ok) return result;
  result = check_duplicates();
  if (result != encode::ok) return result;

  build_image();
  databufout[checksum] = checksum254(databufout);

  warray1[first_inactive] = active(0) ? 0 : 1;
  warray1[second_inactive] = active(1) ? 0 : 1;
  warray2[first_inactive] = active(2) ? 0 : 1;
  warray2[second_inactive] = active(3) ? 0 : 1;

  if (callend == 0 || callend == 1) {
    warray3[a3::callend_set] = 1;
    warray3[a3::callend_value] = callend;
  } else {
    warray3[a3::callend_set] = 0;  // the value entry is left alone
  }

  warray3[a3::baud] = baudrate == 0 ? 0 : 1;
  recestime = baudrate == 0 ? 2 : 3;
  warray3[a3::rece_high] = (recestime >> 1) & 1;
  warray3[a3::rece_low] = recestime & 1;

  // Entries the editor does not interpret pass through from the array last read or loaded.
  warray3[a3::carried_single] = bit(rarray3[a3::carried_single]);
  for (int i = a3::carried_first; i <= a3::carried_last; ++i) warray3[i] = bit(rarray3[i]);
  return encode::ok;
}

void conv_databufin() {
  const std::uint8_t* in = databufin;

  for (int t = 0; t < tone_count; ++t)
    for (int i = 0; i < tone_size; ++i) {
      const std::uint8_t b = in[tones + tone_size * t + i];
      tone_items[t][2 * i] = b4_to_c1(b, 'H');
      tone_items[t][2 * i + 1] = b4_to_c1(b, 'L');
    }

  const std::uint8_t timebits = in[times];
  alerttime = timebits & 3;
  msgdisptime = (timebits >> 2) & 3;
  urgcalltype = (timebits & urgent_enabled) != 0 ? (timebits >> 4) & 3 : urgent_disabled;
  dadp_lcdholdtime(in[hold_time]);

  for (int a = 0; a < 4; ++a) address[a].msgtype = (in[msg_types] >> a) & 1;
  charset = in[language] & 0x0F;
  menulan = (in[language] >> 4) & 0x0F;
  dadp_lcdcontbase(in[contrast]);

  const std::uint8_t flagbits = in[flags];
  pboxmode = flagbits & 1;
  numchar = (flagbits >> 1) & 1;
  remindalt = (flagbits >> 2) & 1;
  lowcelldelay = (flagbits >> 3) & 1;
  pubcallno = (flagbits >> 4) & 1;
  dateformat = (flagbits >> 5) & 1;
  autospacing = (flagbits >> 6) & 1;
  for (int a = 0; a < 4; ++a) {
    const std::uint8_t d = in[disp_types + a];
    address[a].disptypea = d & 3;
    address[a].disptypeb = (d >> 2) & 3;
    address[a].disptypec = (d >> 4) & 3;
    address[a].disptyped = (d >> 6) & 3;
  }
  repeatcall = in[repeat] & 3;

  for (int i = 0; i < hello_size; ++i) hellomsg[i] = static_cast<char>(in[hello + i]);
  for (int k = 0; k < folder_count; ++k)
    for (int i = 0; i < title_size; ++i)
      pubbox[k].title[i] = static_cast<char>(in[titles + title_size * k + i]);

  for (int k = 0; k < folder_count; ++k) {
    const std::uint8_t first = in[first_slot(k)];
    const std::uint8_t last = in[last_slot(k)];
    if (first == slot_inactive) {
      pubbox[k].active = 1;
      pubbox[k].length[0] = '0';
      pubbox[k].length[1] = '1';
    } else {
      pubbox[k].active = 0;
      dadp_pboxlength(low_byte(last - first + 1), static_cast<std::uint8_t>(k));
    }
  }

  for (int i = 0; i < chan_freq_size; ++i) {
    channelfreq[2 * i] = dadp_chanfreq(in[chan_freq + i], 'H');
    channelfreq[2 * i + 1] = dadp_chanfreq(in[chan_freq + i], 'L');
  }
  for (int i = 0; i < model_num_size; ++i) {
    modelnum[2 * i] = dadp_modelnum(in[model_num + i], 'H');
    modelnum[2 * i + 1] = dadp_modelnum(in[model_num + i], 'L');
  }

  dadp_pn(rarray1 + first_address, rarray3 + a3::frame12, address[0].pn);
  dadp_pn(rarray1 + second_address, rarray3 + a3::frame12, address[1].pn);
  dadp_pn(rarray2 + first_address, rarray3 + a3::frame34, address[2].pn);
  dadp_pn(rarray2 + second_address, rarray3 + a3::frame34, address[3].pn);
  address[0].pnenable = bit(rarray1[first_inactive]) == 0 ? 1 : 0;
  address[1].pnenable = bit(rarray1[second_inactive]) == 0 ? 1 : 0;
  address[2].pnenable = bit(rarray2[first_inactive]) == 0 ? 1 : 0;
  address[3].pnenable = bit(rarray2[second_inactive]) == 0 ? 1 : 0;

  if (bit(rarray3[a3::callend_set]) == 0)
    callend = 2;
  else
    callend = bit(rarray3[a3::callend_value]);
  baudrate = bit(rarray3[a3::baud]);
  recestime = static_cast<std::uint8_t>(2 * bit(rarray3[a3::rece_high]) + bit(rarray3[a3::rece_low]));
}

std::uint8_t checksum254(const std::uint8_t* startadr) {
  std::uint8_t sum = 0;
  for (int i = 0; i < checksum; ++i) sum = static_cast<std::uint8_t>(sum + startadr[i]);
  return static_cast<std::uint8_t>(~sum);
}

void mov256(std::uint8_t* startadr1, const std::uint8_t* startadr2) {
  for (int i = 0; i < image_size; ++i) startadr1[i] = startadr2[i];
}

std::uint8_t chk5001rarray3() {
  // The fixed entries, except the one never tested. They must hold exactly 0 or 1: an array
  // from outside with any other byte there was not written by this program.
  for (int i : a3::fixed_ones)
    if (rarray3[i] != 1) return 1;
  for (int i : a3::fixed_zeros)
    if (rarray3[i] != 0) return 1;
  return 0;
}

void image_startvalues() {
  for (std::uint8_t& b : tempdatabufin) b = 0;
}
