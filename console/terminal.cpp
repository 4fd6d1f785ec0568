// The terminal front end on ncursesw. The 80 x 25 screen model is drawn at the top left of the
// terminal, every cell in its own colours on black; when the model has changed, the cells that
// changed are drawn again. Code page 437 is turned into Unicode through iconv where the locale
// can show it; where it cannot (LC_ALL=C, a Latin-1 locale) the box characters are drawn with the
// terminal's line-drawing set and the rest as their nearest ASCII. Keys arrive as BIOS codes: the character
// in the low byte and the scan code of a US keyboard in the high byte, control keys included, as
// under DOS.
#include "console/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <stdexcept>
#include <string>

#include "console/keys.h"
#include "console/stop.h"
#include "console/terminfo.h"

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

volatile std::sig_atomic_t terminal_open = 0;

// While ncurses refreshes, standard output may be a pipe that gathers the frame (see
// Terminal::refresh_frame); the terminal is then `terminal_fd`, else -1.
volatile std::sig_atomic_t terminal_fd = -1;

void restore_after_crash() {
  if (terminal_fd >= 0) dup2(terminal_fd, STDOUT_FILENO);
  if (terminal_open != 0) endwin();  // best effort: the program is going down anyway
}

// A SIGWINCH that ncurses may not have taken yet: its own handler, which ours calls, leaves the
// resize to the next refresh or key read.
volatile std::sig_atomic_t resized = 0;
void (*curses_on_winch)(int) = nullptr;

void on_winch(int sig) {
  resized = 1;
  if (curses_on_winch != nullptr) curses_on_winch(sig);
}

// Nearest ASCII of code page 437's upper half, 0x80-0xFF.
constexpr char ascii_of_upper[129] =
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--%%!<>" "###|++++++|+++++"
    "++++-++++++++=++" "+++++++++++#####" "aBGpSsutFTOd8fen" "=+><()/~o..vn2# ";
// The line-drawing character (its letter in terminfo's acsc) of the box characters 0xB3-0xDA:
// single and double lines alike, as the line-drawing set has single lines only.
constexpr unsigned char first_box = 0xB3, last_box = 0xDA;
constexpr char line_of_box[last_box - first_box + 2] =
    "xuuukkuxkjjjk" "mvwtqnttmlvwtqnv" "vwwmmllnnjl";

}  // namespace

Cp437Fallback cp437_fallback(std::uint8_t ch) {
  Cp437Fallback f;
  if (ch >= first_box && ch <= last_box) f.line = line_of_box[ch - first_box];
  if (ch >= 0x80)
    f.ascii = ascii_of_upper[ch - 0x80];
  else if (ch == 0x7F)
    f.ascii = '^';  // the house
  else if (ch < 0x20)
    f.ascii = ' ';  // never written
  else
    f.ascii = static_cast<char>(ch);
  return f;
}

namespace {

// Code page 437 to Unicode, from the system's iconv tables; '?' where iconv has no answer.
std::array<wchar_t, 256> cp437_unicode() {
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

// True when the locale's character set has `wc`.
bool locale_shows(wchar_t wc) {
  char buf[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buf, wc, &state) != static_cast<std::size_t>(-1);
}

// What a cell's character is drawn with: a wide character, or a line-drawing character.
struct Glyph {
  wchar_t wide = L' ';
  chtype line = 0;  // an ACS_ character; 0 for none
};

// DOS colour numbers to curses colours.
constexpr short dos_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Standard input has ended (closed, at its end, or its terminal gone) when poll finds it ready
// but nothing can be read from it.
bool input_ended(short revents) {
  if ((revents & POLLNVAL) != 0) return true;
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0) return waiting == 0;
  unsigned char byte = 0;
  const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n == 1) {
    ungetch(byte);
    return false;
  }
  return n == 0 || (errno != EAGAIN && errno != EINTR);
}

class Terminal : public Frontend {
 public:
  Terminal();
  ~Terminal() override;
  std::uint16_t read_key() override;
  bool key_ready() override;
  void present() override;

 private:
  void take_input(int timeout_ms);
  bool too_small() const { return LINES < rows || COLS < columns; }
  attr_t curses_attr(std::uint8_t dos_attr, short& pair);
  void define_keys();
  void choose_glyphs();
  void gather_frames();
  void refresh_frame(int cursor);

  SCREEN* term_ = nullptr;
  std::deque<std::uint16_t> keys_;
  std::array<Glyph, 256> glyph_{};
  short pair_of_[256] = {};  // DOS attribute -> allocated colour pair, 0 = not yet
  short next_pair_ = 1;
  bool bright_colours_ = false;
  ShownScreen shown_;
  bool small_shown_ = false;  // the too-small message is on the terminal
  // The cells as ncurses has them, so that a frame hands it only those that changed; invalid
  // after a resize or the too-small message.
  Screen drawn_;
  bool drawn_valid_ = false;
  // The pipe that gathers a frame, its reading end first, and the terminal; -1 where the frames
  // go to the terminal as ncurses writes them.
  int frame_pipe_[2] = {-1, -1};
  int terminal_ = -1;
  std::string frame_;
  struct sigaction curses_winch_ {};
};

Terminal::Terminal() {
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
  require_full_screen_terminal();
  // newterm, unlike initscr, reports a failure instead of ending the process.
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) throw std::runtime_error("cannot open the terminal");
  set_term(term_);
  terminal_open = 1;
  // Until it has once left the screen and come back, ncurses sends every cursor movement to the
  // terminal in a write of its own; from then on it fills its output buffer first.
  refresh();
  endwin();
  refresh();
  gather_frames();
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
  choose_glyphs();
  catch_stop_signals();
  on_crash_restore(restore_after_crash);
  catch_crash_signals();
}

Terminal::~Terminal() {
  on_crash_restore(nullptr);
  if (terminal_ >= 0) {
    sigaction(SIGWINCH, &curses_winch_, nullptr);
    close(frame_pipe_[0]);
    close(frame_pipe_[1]);
    close(terminal_);
  }
  if (terminal_open != 0) {
    endwin();
    terminal_open = 0;
  }
  delscreen(term_);
}

// ncurses sends a refresh in pieces of its output buffer, which holds less than a whole screen
// ((lines + 2) x (columns + 6) bytes). So that a frame reaches the terminal in one write, its
// refresh writes into a pipe, and what the pipe holds then goes on in one write. After newterm,
// which installs ncurses's SIGWINCH handler: ours calls it and notes the resize, as a refresh that
// takes a resize asks standard output for the terminal's size and must find the terminal there.
void Terminal::gather_frames() {
  struct sigaction current {};
  if (sigaction(SIGWINCH, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0) return;
  // Above the three standard streams, which may be closed: a pipe there would stand in for them.
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return;
  for (int i = 0; i < 2; ++i) {
    frame_pipe_[i] = fcntl(p[i], F_DUPFD_CLOEXEC, 3);
    close(p[i]);
  }
  terminal_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (frame_pipe_[0] < 0 || frame_pipe_[1] < 0 || terminal_ < 0 ||
      fcntl(frame_pipe_[0], F_SETFL, O_NONBLOCK) != 0) {
    for (int fd : {frame_pipe_[0], frame_pipe_[1], terminal_})
      if (fd >= 0) close(fd);
    terminal_ = -1;
    return;
  }
  fcntl(frame_pipe_[1], F_SETPIPE_SZ, 1 << 20);  // the default 64 KB holds a frame, too
  frame_.reserve(1 << 16);
  curses_winch_ = current;
  if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)
    curses_on_winch = current.sa_handler;
  struct sigaction ours = current;
  ours.sa_handler = on_winch;
  sigaction(SIGWINCH, &ours, nullptr);
}

// ncurses's refresh with the cursor shown (1) or hidden (0), gathered into one write where it can
// be. SIGWINCH waits meanwhile, so that no resize comes in while standard output is the pipe.
void Terminal::refresh_frame(int cursor) {
  sigset_t winch, before;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, &before);
  const bool gather = terminal_ >= 0 && resized == 0;
  if (gather) {
    terminal_fd = terminal_;
    dup2(frame_pipe_[1], STDOUT_FILENO);
  }
  curs_set(cursor);
  refresh();
  if (gather) {
    dup2(terminal_, STDOUT_FILENO);
    terminal_fd = -1;
    frame_.clear();
    char chunk[16384];
    for (ssize_t n; (n = ::read(frame_pipe_[0], chunk, sizeof chunk)) > 0;)
      frame_.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t sent = 0; sent < frame_.size();) {
      const ssize_t n = ::write(STDOUT_FILENO, frame_.data() + sent, frame_.size() - sent);
      if (n < 0 && errno != EINTR) break;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
  } else {
    resized = 0;  // the refresh went to the terminal and took the resize, if ncurses had one
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// After newterm, which fills the line-drawing set.
void Terminal::choose_glyphs() {
  const std::array<wchar_t, 256> unicode = cp437_unicode();
  for (int i = 0; i < 256; ++i) {
    const auto ch = static_cast<std::uint8_t>(i);
    Glyph& g = glyph_[ch];
    if (locale_shows(unicode[ch])) {
      g.wide = unicode[ch];
      continue;
    }
    const Cp437Fallback f = cp437_fallback(ch);
    if (f.line != 0)
      g.line = NCURSES_ACS(f.line);
    else
      g.wide = static_cast<wchar_t>(f.ascii);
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

// Takes every key that has arrived within `timeout_ms`. A signal ends the wait early (poll is
// never restarted), so that the caller can act on it.
void Terminal::take_input(int timeout_ms) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  const int ready = ::poll(&in, 1, timeout_ms);
  bool took = false;
  timeout(0);
  wint_t wc = 0;
  for (int r = get_wch(&wc); r != ERR; r = get_wch(&wc)) {
    took = true;
    if (r == KEY_CODE_YES && wc == KEY_RESIZE) {
      shown_.forget();
      drawn_valid_ = false;
      small_shown_ = false;
      present();
      continue;
    }
    const std::uint16_t k = bios_code(static_cast<int>(wc), r == KEY_CODE_YES);
    // A terminal too small shows no screen to type at; only Ctrl-C counts there, to leave.
    if (k == 0 || (too_small() && k != ctrl_c_key)) continue;
    keys_.push_back(k);
  }
  if (ready > 0 && !took && input_ended(in.revents)) note_input_end();
}

std::uint16_t Terminal::read_key() {
  while (keys_.empty()) {
    check_stop_at_key_wait();
    take_input(100);
  }
  std::uint16_t k = keys_.front();
  keys_.pop_front();
  return k;
}

bool Terminal::key_ready() {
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
  if (too_small()) {
    if (small_shown_) return;
    small_shown_ = true;
    shown_.forget();
    drawn_valid_ = false;
    erase();
    char size[64];
    std::snprintf(size, sizeof size, "Terminal too small (%d x %d):", COLS, LINES);
    const char* const texts[] = {size, "enlarge the window to 80 x 25.", "Ctrl-C leaves."};
    for (int i = 0; i < 3; ++i) mvaddnstr(i, 0, texts[i], COLS);
    refresh_frame(0);
    return;
  }
  const Screen& s = screen();
  if (!shown_.changed(s)) return;
  if (small_shown_) {
    small_shown_ = false;
    erase();
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Cell& cell = s.cell[r][c];
      const Cell& before = drawn_.cell[r][c];
      if (drawn_valid_ && cell.ch == before.ch && cell.attr == before.attr) continue;
      short pair = 0;
      const attr_t a = curses_attr(cell.attr, pair);
      const Glyph& g = glyph_[cell.ch];
      if (g.line != 0) {
        mvaddch(r, c, g.line | a | COLOR_PAIR(pair));
        continue;
      }
      wchar_t wch[2] = {g.wide, L'\0'};
      cchar_t cc;
      setcchar(&cc, wch, a, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  drawn_ = s;
  drawn_valid_ = true;
  const int cr = s.cursor_row < 1 ? 0 : (s.cursor_row > rows ? rows - 1 : s.cursor_row - 1);
  const int cc = s.cursor_column < 1 ? 0 : (s.cursor_column > columns ? columns - 1 : s.cursor_column - 1);
  move(cr, cc);
  refresh_frame(1);
}

}  // namespace

std::unique_ptr<Frontend> open_terminal() { return std::make_unique<Terminal>(); }

}  // namespace platform
