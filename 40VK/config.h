// The editor's working copy of one pager's configuration: every item a program-wide variable of
// its own, the option text tables through which index items are shown, and the defaults.
#pragma once

#include <cstdint>

#include "DELAY/delay.h"  // syncdelay, the "Program speed" item

// One pager address (capcode).
struct Structaddr {
  char pn[8];               // 7 decimal digits and NUL
  std::uint8_t msgtype;     // text_msgtype
  std::uint8_t pnenable;    // text_pnenable: 1 is active
  std::uint8_t disptypea;   // text_disptype
  std::uint8_t disptypeb;
  std::uint8_t disptypec;
  std::uint8_t disptyped;
};

// One public folder.
struct Structpbox {
  char title[10];       // 9 printable characters and NUL
  char length[3];       // 2 decimal digits and NUL: message slots
  std::uint8_t active;  // text_pboxactive: 0 is active
};

extern Structaddr address[4];
extern Structpbox pubbox[16];

// Options of the third page.
extern char hellomsg[21];
extern char msgtonea[5], msgtoneb[5], msgtonec[5], msgtoned[5], powtone[5], lowcelltone[5];
extern char lcdholdtime[4];
extern std::uint8_t alerttime, msgdisptime, lowcelldelay, numchar;
extern char lcdcontbase[3];
extern std::uint8_t charset, baudrate, remindalt, autospacing, urgcalltype, repeatcall;
extern std::uint8_t dateformat, menulan, pubcallno, pboxmode;
extern char channelfreq[9];

// Items the pager carries but the form never shows.
extern char modelnum[7];
extern std::uint8_t callend, recestime;
extern char chihead[3], enghead[3], clrhead[3];

// Option text tables: row n is the text of index n, all rows padded to one width.
extern const char text_msgtype[2][8];
extern const char text_pnenable[2][9];
extern const char text_disptype[4][9];
extern const char text_pboxactive[2][9];
extern const char text_481632[4][3];
extern const char text_syncdelay[6][10];
extern const char text_lowcelldelay[2][3];
extern const char text_numchar[2][17];
extern const char text_charset[11][15];
extern const char text_baudrate[2][5];
extern const char text_remindalt[2][8];
extern const char text_urgcalltype[5][8];
extern const char text_dateformat[2][9];
extern const char text_menulan[12][11];
extern const char text_repeatcall[3][15];
extern const char text_pubcallno[2][10];
extern const char text_pboxmode[2][14];
extern const char text_autospacing[2][8];

inline constexpr std::uint8_t default_syncdelay = 2;  // "Speed 3", the "Program speed" initram sets
// Defaults that initram sets and the data checks also put back into an image.
inline constexpr std::uint8_t default_disptype = 1;  // "ALPHANUM", each display type
inline constexpr char default_lcdcontbase[] = "43";
inline constexpr char default_chihead[] = "2B", default_enghead[] = "2D", default_clrhead[] = "2A";
void initram();           // loads every default
void deflt5001warray3();  // the fixed entries of warray3
void config_startvalues();  // every item above back to its program-start value (zero)
