// The editor's screen: frame, page texts, values, field positions and the message line.
#include "40VK/screen.h"

#include <cstring>
#include <initializer_list>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "console/console.h"

namespace {

constexpr std::uint8_t attribute_of[5] = {0x02, 0x03, 0x07, 0x0E, 0x0C};

void text_at(int column, int row, const char* text) {
  con_goto(column, row);
  con_write(text);
}

// A separator of 79 characters from column 1: left end, 77 times the line, right end.
void separator(int row, char left, char line, char right) {
  char s[80];
  s[0] = left;
  std::memset(s + 1, line, 77);
  s[78] = right;
  s[79] = '\0';
  text_at(1, row, s);
}

void double_separator(int row) {
  separator(row, static_cast<char>(0xCC), static_cast<char>(0xCD), static_cast<char>(0xB9));
}

void single_separator(int row) {
  separator(row, static_cast<char>(0xC7), static_cast<char>(0xC4), static_cast<char>(0xB6));
}

void hint(int column, const char* text) {
  color(4);
  text_at(column, 23, text);
  color(2);
}

void page1() {
  hint(72, " PgDn ");
  text_at(3, 2, "P.1 CAP CODE");
  single_separator(12);
  static const char* const lines[] = {
      "Address     : [  1  ]         [  2  ]         [  3  ]         [  4  ]",
      "PN          :", "Message type:", "Active      :", "Disp. type A:",
      "Disp. type B:", "Disp. type C:", "Disp. type D:"};
  for (int i = 0; i < 8; ++i) text_at(3, 4 + i, lines[i]);
}

void page2() {
  hint(67, " PgUp/PgDn ");
  text_at(3, 2, "P.2 PUBLIC FOLDER");
  static const char* const headers[] = {
      "Pub. folder : [   0   ]       [   1   ]       [   2   ]       [   3   ]",
      "Pub. folder : [   4   ]       [   5   ]       [   6   ]       [   7   ]",
      "Pub. folder : [   8   ]       [   9   ]       [  10   ]       [  11   ]",
      "Pub. folder : [  12   ]       [  13   ]       [  14   ]       [  15   ]"};
  for (int b = 0; b < 4; ++b) {
    text_at(3, 4 + 5 * b, headers[b]);
    text_at(3, 5 + 5 * b, "Title       :");
    text_at(3, 6 + 5 * b, "Length      :");
    text_at(3, 7 + 5 * b, "Active      :");
  }
}

void page3() {
  hint(72, " PgUp ");
  text_at(3, 2, "P.3 OPTIONS");
  single_separator(18);
  static const char* const lines[] = {
      "Hello message     :",
      "Message tone A    :                  Message tone B    :",
      "Message tone C    :                  Message tone D    :",
      "Power on tone     :                  Low cell tone     :",
      "LCD hold time     : ___ sec, RANGE: 1-255 sec / 0: ALWAYS ON",
      "Alert time        : __ sec           Msg. display time : __ sec",
      "Program speed     :                  Low cell delay    : __ sec",
      "Num. character set:                  LCD contrast base :",
      "Character set     :                  Baud rate         :",
      "Remind alert      :                  Auto spacing      :",
      "Urgent call type  :                  Repeat call check :",
      "Date format       :                  Menu language     :",
      "Pub. call number  :                  Channel frequency : ________ MHz",
      "Pub. folder mode  :"};
  for (int i = 0; i < 14; ++i) text_at(3, 4 + i, lines[i]);
}

// Writes the value of the field that mode and submode select at its position.
void write_value() {
  locate();
  if (char* text = typedfield(mode, submode)) {
    color(1);
    con_write(text);
  } else {
    color(0);
    writelistvalue(listfield(mode, submode));
  }
}

template <std::size_t Rows, std::size_t Width>
Listfield list(std::uint8_t& item, const char (&table)[Rows][Width]) {
  return Listfield{&item, &table[0][0], static_cast<std::uint8_t>(Width),
                   static_cast<std::uint8_t>(Rows)};
}

}  // namespace

void color(std::uint8_t colnum) {
  if (colnum < 5) con_attr(attribute_of[colnum]);
}

void dispborder(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (x1 >= x2 || y1 >= y2) return;
  auto put = [](int column, int row, unsigned char ch) {
    con_goto(column, row);
    con_putc(static_cast<char>(ch));
  };
  for (int row : {static_cast<int>(y1), static_cast<int>(y2)})
    for (int x = x1; x <= x2; ++x) put(x, row, 0xCD);
  for (int column : {static_cast<int>(x1), static_cast<int>(x2)})
    for (int y = y1; y <= y2; ++y) put(column, y, 0xBA);
  put(x1, y1, 0xC9);
  put(x1, y2, 0xC8);
  put(x2, y1, 0xBB);
  put(x2, y2, 0xBC);
}

void dispmenu() {
  con_clear();
  color(2);
  dispborder(1, 1, 79, 25);
  double_separator(3);
  double_separator(23);
  text_at(24, 2, "- KAV40 ORBA(RUSSIAN) D2.0     -              RZNJQP4  ");
  if (mode < 7)
    page1();
  else if (mode < 10)
    page2();
  else
    page3();
  dispcommsg(1);
  color(1);
}

void dispconfig() {
  digit = 0;
  if (mode < 7) {
    for (submode = 0; submode < 4; ++submode)
      for (mode = 0; mode <= 6; ++mode) write_value();
    mode = 0;
  } else if (mode < 10) {
    for (submode = 0; submode < 16; ++submode)
      for (mode = 7; mode <= 9; ++mode) write_value();
    mode = 7;
  } else {
    submode = 0;
    for (mode = 10; mode <= 34; ++mode) write_value();
    mode = 10;
  }
  submode = 0;
  digit = 0;
  color(1);
}

void locate() {
  if (mode < 7) {
    con_goto(17 + 16 * submode + (mode == 0 ? digit : 0), mode + 5);
  } else if (mode < 10) {
    con_goto(17 + 16 * (submode % 4) + (mode == 9 ? 0 : digit), mode - 2 + 5 * (submode / 4));
  } else if (mode <= 23) {
    con_goto(23 + (mode <= 14 ? digit : 0), mode - 6);
  } else {
    const bool typed = mode <= 26 || mode == 29 || mode == 34;
    con_goto(60 + (typed ? digit : 0), mode <= 26 ? mode - 19 : mode - 18);
  }
}

void dispcommsg(std::uint8_t commsg) {
  static const char* const texts[19] = {
      nullptr,
      nullptr,  // the menu line, written in pieces below
      " Exit? (Y/N)",
      " Read from pager...",
      " Write to pager...",
      " Verifying...",
      " Checksum error! Continue? (Y/N)",
      " Save config. to file.  Filename: ",
      " Saving to file... ",
      " File exist! Overwrite? (Y/N)",
      " Load file to config.   Filename: ",
      " Loading file... ",
      " Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)",
      " Same address error!  Please re-enter the address.",
      " No power supply error!",
      " Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!",
      " Pub. folder data is input incorrectly! Autocorrect & write to pager? (Y/N)",
      " Pub. folder data is input incorrectly! Autocorrect & save to file? (Y/N)",
      " Data error! Continue? (Y/N)",
  };
  static const char* const menu[12] = {" [SP]",   " SELECT", "  [F1]", " WR PAGER",
                                       "  [F2]",  " RD PAGER", "  [F3]", " SAVE",
                                       "  [F4]",  " LOAD",   "  [ESC]", " EXIT"};
  color(2);
  con_goto(2, 24);
  char blank[78];
  std::memset(blank, ' ', 77);
  blank[77] = '\0';
  con_write(blank);
  con_goto(2, 24);
  if (commsg == 1) {
    for (int i = 0; i < 12; ++i) {
      color(i % 2 == 0 ? 4 : 2);
      con_write(menu[i]);
    }
  } else if (commsg >= 2 && commsg <= 18) {
    con_write(texts[commsg]);
  }
  color(1);
  clr_con();
}

void clr_con() {
  while (kbd_ready()) kbd_read();
}

Listfield listfield(std::uint8_t fieldmode, std::uint8_t sub) {
  Structaddr& a = address[sub & 3];
  Structpbox& p = pubbox[sub & 15];
  switch (fieldmode) {
    case 1: return list(a.msgtype, text_msgtype);
    case 2: return list(a.pnenable, text_pnenable);
    case 3: return list(a.disptypea, text_disptype);
    case 4: return list(a.disptypeb, text_disptype);
    case 5: return list(a.disptypec, text_disptype);
    case 6: return list(a.disptyped, text_disptype);
    case 9: return list(p.active, text_pboxactive);
    case 15: return list(alerttime, text_481632);
    case 16: return list(syncdelay, text_syncdelay);
    case 17: return list(numchar, text_numchar);
    case 18: return list(charset, text_charset);
    case 19: return list(remindalt, text_remindalt);
    case 20: return list(urgcalltype, text_urgcalltype);
    case 21: return list(dateformat, text_dateformat);
    case 22: return list(pubcallno, text_pubcallno);
    case 23: return list(pboxmode, text_pboxmode);
    case 27: return list(msgdisptime, text_481632);
    case 28: return list(lowcelldelay, text_lowcelldelay);
    case 30: return list(baudrate, text_baudrate);
    case 31: return list(autospacing, text_autospacing);
    case 32: return list(repeatcall, text_repeatcall);
    case 33: return list(menulan, text_menulan);
    default: return Listfield{nullptr, nullptr, 0, 0};
  }
}

char* typedfield(std::uint8_t fieldmode, std::uint8_t sub) {
  switch (fieldmode) {
    case 0: return address[sub & 3].pn;
    case 7: return pubbox[sub & 15].title;
    case 8: return pubbox[sub & 15].length;
    case 10: return hellomsg;
    case 11: return msgtonea;
    case 12: return msgtonec;
    case 13: return powtone;
    case 14: return lcdholdtime;
    case 24: return msgtoneb;
    case 25: return msgtoned;
    case 26: return lowcelltone;
    case 29: return lcdcontbase;
    case 34: return channelfreq;
    default: return nullptr;
  }
}

void writelistvalue(const Listfield& f) {
  if (f.item == nullptr) return;
  if (*f.item < f.rows) {
    con_write(f.table + *f.item * f.width);
    return;
  }
  // A value that no row of the table names: a placeholder as wide as the rows.
  char placeholder[20];
  std::memset(placeholder, ' ', f.width - 1u);
  placeholder[0] = '?';
  placeholder[f.width - 1] = '\0';
  con_write(placeholder);
}
