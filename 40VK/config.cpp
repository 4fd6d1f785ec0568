// The configuration items, their option text tables and their defaults.
#include "40VK/config.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "40VK/layout.h"
#include "PCF5001/pcf5001.h"

// Holds the working configuration as program-wide variables which the editor, the checks and the
// image coding share directly, so there is one configuration at a time. Options are stored as row
// indexes into the text tables, while numbers and hexadecimal codes stay as typed characters until
// the codec packs them. config_startvalues clears the items to zero, and initram then makes them a
// usable configuration. deflt5001warray3 is separate: it prepares part of the decoder's write
// array.
Structaddr address[4];
Structpbox pubbox[16];

char hellomsg[21];
char msgtonea[5], msgtoneb[5], msgtonec[5], msgtoned[5], powtone[5], lowcelltone[5];
char lcdholdtime[4];
std::uint8_t alerttime, msgdisptime, lowcelldelay, numchar;
char lcdcontbase[3];
std::uint8_t charset, baudrate, remindalt, autospacing, urgcalltype, repeatcall;
std::uint8_t dateformat, menulan, pubcallno, pboxmode;
char channelfreq[9];

char modelnum[7];
std::uint8_t callend, recestime;
char chihead[3], enghead[3], clrhead[3];

const char text_msgtype[2][8] = {"PRIVATE", "PUBLIC "};
const char text_pnenable[2][9] = {"INACTIVE", "ACTIVE  "};
const char text_disptype[4][9] = {"NUM     ", "ALPHANUM", "CHINESE ", "TONE    "};
// Row 0 is the active state here, the reverse of text_pnenable, so a zeroed folder counts as
// active.
const char text_pboxactive[2][9] = {"ACTIVE  ", "INACTIVE"};
const char text_481632[4][3] = {"04", "08", "16", "32"};
const char text_syncdelay[6][10] = {"High 1   ", "Speed 2  ", "Speed 3  ",
                                    "Speed 4  ", "Low 5    ", "Interrupt"};
const char text_lowcelldelay[2][3] = {"00", "16"};
const char text_numchar[2][17] = {"0-9,`NL'U`SP'-][", "0-9,ABCDE`SP'   "};
// The row count is also a limit: chkdata derives the highest accepted code from it, so 11 rows
// admit 0 to 10. Adding a row here or in text_menulan widens what an image may hold.
const char text_charset[11][15] = {"U.S.          ", "GERMANY       ", "SWISS         ",
                                   "FRANCE        ", "SWEDEN        ", "PORTUGAL      ",
                                   "SPAIN         ", "U.K.          ", "ITALY         ",
                                   "DENMARK/NORWAY", "RUSSIA        "};
const char text_baudrate[2][5] = {"512 ", "1200"};
const char text_remindalt[2][8] = {"DISABLE", "ENABLE "};
const char text_urgcalltype[5][8] = {"A      ", "B      ", "C      ", "D      ", "DISABLE"};
const char text_dateformat[2][9] = {"DD/MM/YY", "MM/DD/YY"};
const char text_menulan[12][11] = {"ENGLISH   ", "GERMAN    ", "FRENCH    ", "SWEDISH   ",
                                   "DANISH    ", "NORWEGIAN ", "PORTUGUESE", "SPANISH   ",
                                   "ITALIAN   ", "FINNISH   ", "DUTCH     ", "RUSSIAN   "};
const char text_repeatcall[3][15] = {"CT INDEPENDENT", "CT DEPENDENT  ", "DISABLE       "};
const char text_pubcallno[2][10] = {"VISIBLE  ", "INVISIBLE"};
const char text_pboxmode[2][14] = {"CONTINUOUS   ", "DISCONTINUOUS"};
const char text_autospacing[2][8] = {"DISABLE", "ENABLE "};

namespace {
// T must deduce to the whole array or object; a pointer argument would clear only the pointer
// itself.
template <typename T>
void zero(T& item) {
  std::memset(&item, 0, sizeof item);
}

// Both sizes must be the same N, so a default of the wrong length does not compile: "01" is three
// chars with its NUL and fits length[3].
template <std::size_t N>
void copy_item(char (&item)[N], const char (&text)[N]) {
  std::memcpy(item, text, N);  // the characters and the terminating NUL
}
}  // namespace

void initram() {
  // Multiples of 8, so dpda_pn gives all four frame 0 while their upper 18 bits differ: 2004000 /
  // 8 is 250500, the next 250501.
  static const char pns[4][8] = {"2004000", "2004008", "2004016", "2004024"};
  for (int a = 0; a < 4; ++a) {
    copy_item(address[a].pn, pns[a]);
    address[a].msgtype = a == 0 ? 0 : 1;
    address[a].pnenable = 1;
    address[a].disptypea = address[a].disptypeb = default_disptype;
    address[a].disptypec = address[a].disptyped = default_disptype;
  }
  for (int k = 0; k < 16; ++k) {
    char title[10] = "Folder 00";
    title[7] = static_cast<char>('0' + k / 10);
    title[8] = static_cast<char>('0' + k % 10);
    copy_item(pubbox[k].title, title);
    copy_item(pubbox[k].length, "01");
    // Active folders must come first, because the length checks stop at the first inactive one.
    // Twelve folders of one slot use 12 of the 100 slots.
    pubbox[k].active = k < 12 ? 0 : 1;
  }
  copy_item(hellomsg, "  - KAV ORBA40TX -  ");
  copy_item(msgtonea, "FFFC");
  copy_item(msgtoneb, "CFFC");
  copy_item(msgtonec, "CCC0");
  copy_item(msgtoned, "CCCC");
  copy_item(powtone, "A000");
  copy_item(lowcelltone, "8000");
  copy_item(lcdholdtime, "005");
  alerttime = 2;
  msgdisptime = 3;
  // Defined with the delay code, not here, and config_startvalues leaves it alone.
  syncdelay = default_syncdelay;
  lowcelldelay = 1;
  numchar = 0;
  copy_item(lcdcontbase, default_lcdcontbase);
  charset = 0;
  baudrate = 1;
  remindalt = 1;
  urgcalltype = 4;
  dateformat = 0;
  menulan = 0;
  copy_item(modelnum, "123ABC");
  copy_item(channelfreq, "00000000");
  callend = 2;
  recestime = 3;
  repeatcall = 0;
  pubcallno = 0;
  pboxmode = 0;
  autospacing = 0;
  copy_item(chihead, default_chihead);
  copy_item(enghead, default_enghead);
  copy_item(clrhead, default_clrhead);
}

// Writes just the entries listed in the layout; the rest of warray3 keeps its contents.
void deflt5001warray3() {
  for (int i : layout::a3::fixed_ones) warray3[i] = 1;
  for (int i : layout::a3::fixed_zeros) warray3[i] = 0;
  warray3[layout::a3::fixed_zero_unchecked] = 0;
}

void config_startvalues() {
  zero(address);
  zero(pubbox);
  zero(hellomsg);
  // The loop variable is a plain pointer, so the size is given as 5 instead of using zero().
  for (char* tone : {msgtonea, msgtoneb, msgtonec, msgtoned, powtone, lowcelltone})
    std::memset(tone, 0, 5);
  zero(lcdholdtime);
  zero(lcdcontbase);
  zero(channelfreq);
  zero(modelnum);
  zero(chihead);
  zero(enghead);
  zero(clrhead);
  for (std::uint8_t* item : {&alerttime, &msgdisptime, &lowcelldelay, &numchar, &charset, &baudrate,
                             &remindalt, &autospacing, &urgcalltype, &repeatcall, &dateformat,
                             &menulan, &pubcallno, &pboxmode, &callend, &recestime})
    *item = 0;
}
