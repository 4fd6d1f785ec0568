// The terminal front end on ncursesw. The 80 x 25 screen model is drawn at the top left of the
// terminal, every cell in its own colours on black, code page 437 turned into Unicode through
// iconv. Keys arrive as BIOS codes: the character in the low byte and the scan code of a US
// keyboard in the high byte, control keys included, as under DOS.
#include "console/terminal.h"

#include "console/keys.h"

#include <curses.h>
#include <iconv.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// Our own key numbers for keypad keys that terminfo does not name.
constexpr int kp_base = KEY_MAX + 1;
enum : int {
  kp_0 = kp_base, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9,
  kp_dot, kp_enter, kp_plus, kp_minus, kp_star, kp_slash,
};

}  // namespace

std::uint16_t bios_code(int key, bool is_key_code) {
  if (!is_key_code) return key >= 0 && key <= 0x7F ? ascii_key(static_cast<char>(key)) : 0;
  if (key >= KEY_F(1) && key <= KEY_F(10)) return static_cast<std::uint16_t>((0x3B + key - KEY_F(1)) << 8);
  if (key == KEY_F(11)) return 0x8500;
  if (key == KEY_F(12)) return 0x8600;
  if (key >= KEY_F(13) && key <= KEY_F(22))  // Shift+F1 .. Shift+F10
    return static_cast<std::uint16_t>((0x54 + key - KEY_F(13)) << 8);
  switch (key) {
    case KEY_UP: return 0x4800;
    case KEY_DOWN: return 0x5000;
    case KEY_LEFT: return 0x4B00;
    case KEY_RIGHT: return 0x4D00;
    case KEY_PPAGE: return 0x4900;
    case KEY_NPAGE: return 0x5100;
    case KEY_HOME: return 0x4700;
    case KEY_A1: return 0x4737;
    case KEY_END: return 0x4F00;
    case KEY_IC: return 0x5200;
    case KEY_DC: return 0x5300;
    case KEY_BACKSPACE: return 0x0E08;
    case KEY_ENTER: return 0x1C0D;
    case KEY_BTAB: return 0x0F00;
    case KEY_A3: return 0x4939;
    case KEY_B2: return 0x4C35;
    case KEY_C1: return 0x4F31;
    case KEY_C3: return 0x5133;
    case kp_0: return 0x5230;
    case kp_1: return 0x4F31;
    case kp_2: return 0x5032;
    case kp_3: return 0x5133;
    case kp_4: return 0x4B34;
    case kp_5: return 0x4C35;
    case kp_6: return 0x4D36;
    case kp_7: return 0x4737;
    case kp_8: return 0x4838;
    case kp_9: return 0x4939;
    case kp_dot: return 0x532E;
    case kp_enter: return 0x1C0D;
    case kp_plus: return 0x4E2B;
    case kp_minus: return 0x4A2D;
    case kp_star: return 0x372A;
    case kp_slash: return 0x352F;
    default: return 0;
  }
}

namespace {

volatile std::sig_atomic_t pending_signal = 0;
bool terminal_open = false;

void on_stop_signal(int sig) { pending_signal = sig; }

void on_crash(int sig) {
  if (terminal_open) endwin();  // best effort: the program is going down anyway
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Code page 437 to Unicode, from the system's iconv tables.
std::array<wchar_t, 256> cp437_table() {
  std::array<wchar_t, 256> t{};
  iconv_t cd = iconv_open("WCHAR_T", "CP437");
  for (int i = 0; i < 256; ++i) {
    t[static_cast<std::size_t>(i)] = i < 0x80 ? static_cast<wchar_t>(i) : L'?';
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(i);
    wchar_t out = 0;
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(&out);
    std::size_t inleft = 1;
    std::size_t outleft = sizeof out;
    if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1))
      t[static_cast<std::size_t>(i)] = out;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  for (int i = 0; i < 0x20; ++i) t[static_cast<std::size_t>(i)] = L' ';  // never written
  t[0x7F] = L'\u2302';
  return t;
}

// DOS colour numbers to curses colours.
constexpr short dos_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class Terminal : public Frontend {
 public:
  Terminal();
  ~Terminal() override;
  std::uint16_t read_key() override;
  bool key_ready() override;
  void present() override;

 private:
  void take_input(int timeout_ms);
  void check_signal();
  bool too_small() const { return LINES < rows || COLS < columns; }
  attr_t curses_attr(std::uint8_t dos_attr, short& pair);
  void define_keys();

  std::deque<std::uint16_t> keys_;
  std::array<wchar_t, 256> glyph_ = cp437_table();
  short pair_of_[256] = {};  // DOS attribute -> allocated colour pair, 0 = not yet
  short next_pair_ = 1;
  bool bright_colours_ = false;
};

Terminal::Terminal() {
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
  if (initscr() == nullptr) throw std::runtime_error("cannot open the terminal");
  terminal_open = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  if (has_colors()) {
    start_color();
    // The terminal's own default colours are unknown (its theme may be light): black is then a
    // colour of its own, sent to the terminal for every cell, and not taken as the default.
    use_default_colors();
    bright_colours_ = COLORS >= 16;
  }
  define_keys();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, on_stop_signal);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, on_crash);
}

Terminal::~Terminal() {
  if (terminal_open) {
    endwin();
    terminal_open = false;
  }
}

void Terminal::define_keys() {
  // The forms that xterm, tmux, rxvt and the Linux console send, whatever TERM says.
  struct Seq { const char* s; int key; };
  static const Seq seqs[] = {
      {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},  {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
      {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
      {"\033[[E", KEY_F(5)},  {"\033[15~", KEY_F(5)},
      {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},
      {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
      {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},
      {"\033[F", KEY_END},    {"\033OF", KEY_END},    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
      {"\033Op", kp_0},       {"\033Oq", kp_1},       {"\033Or", kp_2},       {"\033Os", kp_3},
      {"\033Ot", kp_4},       {"\033Ou", kp_5},       {"\033Ov", kp_6},       {"\033Ow", kp_7},
      {"\033Ox", kp_8},       {"\033Oy", kp_9},       {"\033On", kp_dot},     {"\033OM", kp_enter},
      {"\033Ok", kp_plus},    {"\033Om", kp_minus},   {"\033Oj", kp_star},    {"\033Oo", kp_slash},
  };
  for (const auto& q : seqs) define_key(q.s, q.key);
}

void Terminal::check_signal() {
  const int sig = pending_signal;
  if (sig == 0) return;
  endwin();
  terminal_open = false;
  std::fprintf(stderr, "%s: stopped by signal %d (%s).\n", program_name(), sig, strsignal(sig));
  std::exit(128 + sig);
}

void Terminal::take_input(int timeout_ms) {
  timeout(timeout_ms);
  wint_t wc = 0;
  int r = get_wch(&wc);
  while (r != ERR) {
    if (r == KEY_CODE_YES && wc == KEY_RESIZE) {
      present();
    } else if (!too_small()) {
      std::uint16_t k = bios_code(static_cast<int>(wc), r == KEY_CODE_YES);
      if (k != 0) keys_.push_back(k);
    }
    timeout(0);
    r = get_wch(&wc);
  }
}

std::uint16_t Terminal::read_key() {
  while (keys_.empty()) {
    check_signal();
    take_input(100);
  }
  check_signal();
  std::uint16_t k = keys_.front();
  keys_.pop_front();
  return k;
}

bool Terminal::key_ready() {
  check_signal();
  if (keys_.empty()) take_input(0);
  return !keys_.empty();
}

attr_t Terminal::curses_attr(std::uint8_t dos_attr, short& pair) {
  attr_t a = A_NORMAL;
  pair = 0;
  if (!has_colors()) return (dos_attr & 0x08) != 0 ? A_BOLD : A_NORMAL;
  const int fg = dos_attr & 0x0F;
  const int bg = (dos_attr >> 4) & 0x07;
  if (pair_of_[dos_attr] == 0 && next_pair_ < COLOR_PAIRS) {
    short f = dos_to_curses[fg & 7];
    if ((fg & 8) != 0 && bright_colours_) f = static_cast<short>(f + 8);
    init_pair(next_pair_, f, dos_to_curses[bg]);
    pair_of_[dos_attr] = next_pair_++;
  }
  pair = pair_of_[dos_attr];
  if ((fg & 8) != 0 && !bright_colours_) a |= A_BOLD;
  return a;
}

void Terminal::present() {
  check_signal();
  erase();
  if (too_small()) {
    char msg[160];
    std::snprintf(msg, sizeof msg,
                  "Terminal too small (%d x %d): enlarge it to 80 x 25. Keys are ignored.", COLS,
                  LINES);
    mvaddnstr(0, 0, msg, COLS);
    curs_set(0);
    refresh();
    return;
  }
  const Screen& s = screen();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Cell& cell = s.cell[r][c];
      short pair = 0;
      attr_t a = curses_attr(cell.attr, pair);
      wchar_t wch[2] = {glyph_[cell.ch], L'\0'};
      cchar_t cc;
      setcchar(&cc, wch, a, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  const int cr = s.cursor_row < 1 ? 0 : (s.cursor_row > rows ? rows - 1 : s.cursor_row - 1);
  const int cc = s.cursor_column < 1 ? 0 : (s.cursor_column > columns ? columns - 1 : s.cursor_column - 1);
  move(cr, cc);
  curs_set(1);
  refresh();
}

}  // namespace

std::unique_ptr<Frontend> open_terminal() { return std::make_unique<Terminal>(); }

}  // namespace platform
