// The platform services of console.h over the installed front end, port backend and clock.
#include "console/console.h"

#include <stdexcept>

#include "console/platform.h"

namespace platform {

namespace {
Screen the_screen;
Frontend* the_frontend = nullptr;
PortBackend* the_port = nullptr;
Clock* the_clock = nullptr;
DelayStats the_stats;
const char* the_program_name = "k40eedi";

template <typename T>
T& installed(T* p, const char* what) {
  if (p == nullptr) throw std::logic_error(std::string("platform: no ") + what + " installed");
  return *p;
}
}  // namespace

void Screen::clear() {
  for (auto& row : cell)
    for (auto& c : row) c = Cell{' ', attr};
  cursor_column = 1;
  cursor_row = 1;
}

void Screen::write(std::uint8_t ch) {
  if (cursor_column >= 1 && cursor_column <= columns && cursor_row >= 1 && cursor_row <= rows)
    cell[cursor_row - 1][cursor_column - 1] = Cell{ch, attr};
  if (++cursor_column > columns && cursor_row < rows) {
    cursor_column = 1;
    ++cursor_row;
  }
}

std::string Screen::text(int row) const {
  std::string s;
  for (const auto& c : cell[row - 1]) s += static_cast<char>(c.ch);
  return s;
}

Screen& screen() { return the_screen; }

std::uint16_t ScriptedKeys::read_key() {
  auto& from = typeahead.empty() ? queue : typeahead;
  if (from.empty()) throw KeysExhausted{};
  const std::uint16_t k = from.front();
  from.pop_front();
  return k;
}

void install(Frontend* frontend, PortBackend* port, Clock* clock) {
  the_frontend = frontend;
  the_port = port;
  the_clock = clock;
}

void set_program_name(const char* name) { the_program_name = name; }
const char* program_name() { return the_program_name; }

Frontend& frontend() { return installed(the_frontend, "front end"); }
PortBackend& port() { return installed(the_port, "port backend"); }
Clock& clock() { return installed(the_clock, "clock"); }
DelayStats& delay_stats() { return the_stats; }

std::uint64_t timer_counts_ns(std::uint64_t counts) {
  // 1.193182 MHz: counts / 1193182 s = counts * 1e9 / 1193182 ns, rounded up.
  return (counts * 1000000000ULL + 1193181ULL) / 1193182ULL;
}

}  // namespace platform


std::uint16_t kbd_read() {
  auto& f = platform::frontend();
  f.present();
  return f.read_key();
}

bool kbd_ready() { return platform::frontend().key_ready(); }

void con_clear() { platform::screen().clear(); }

void con_goto(int column, int row) {
  auto& s = platform::screen();
  s.cursor_column = column;
  s.cursor_row = row;
}

void con_write(const char* text) {
  auto& s = platform::screen();
  for (; *text != '\0'; ++text) s.write(static_cast<std::uint8_t>(*text));
}

void con_putc(char c) { platform::screen().write(static_cast<std::uint8_t>(c)); }

void con_attr(std::uint8_t attr) { platform::screen().attr = attr; }

void cpu_delay_loop(std::uint32_t passes) {
  auto& stats = platform::delay_stats();
  ++stats.loop_calls;
  stats.loop_passes += passes;
  if (passes == 0) return;
  const std::uint64_t ns = (passes * platform::loop_pass_ps + 999) / 1000;
  if (ns >= 1000000) platform::frontend().present();
  auto& c = platform::clock();
  c.wait_until(c.now() + ns);
}
