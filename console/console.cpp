// The platform services of console.h over the installed front end, port backend and clock.
#include "console/console.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "console/batch.h"
#include "console/keys.h"
#include "console/platform.h"
#include "console/stop.h"

namespace platform {

namespace {
Screen the_screen;
Frontend* the_frontend = nullptr;
PortBackend* the_port = nullptr;
Clock* the_clock = nullptr;
DelayStats the_stats;
const char* the_program_name = "k40eedi";

// A key that kbd_ready has taken from the front end to see whether it is Ctrl-C; the next kbd_read
// hands it out.
bool key_held = false;
std::uint16_t held_key = 0;

// When the screen was last shown, on the installed clock.
std::uint64_t last_shown = 0;

// The pace of the delays, on the installed clock: when a parallel-port register was last written,
// and the deadline of the last delay that ran to its end.
std::uint64_t line_changed = 0;
std::uint64_t delay_ended = 0;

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

bool ShownScreen::changed(const Screen& s) {
  const bool same = valid_ && s.cursor_column == last_.cursor_column &&
                    s.cursor_row == last_.cursor_row &&
                    std::memcmp(s.cell, last_.cell, sizeof s.cell) == 0;
  if (same) return false;
  last_ = s;
  valid_ = true;
  return true;
}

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
  line_changed = delay_ended = clock != nullptr ? clock->now() : 0;
}

void set_program_name(const char* name) { the_program_name = name; }
const char* program_name() { return the_program_name; }

Frontend& frontend() { return installed(the_frontend, "front end"); }
PortBackend& port() { return installed(the_port, "port backend"); }
Clock& clock() { return installed(the_clock, "clock"); }

Clock* use_clock(Clock* clock) {
  Clock* before = the_clock;
  the_clock = clock;
  return before;
}
DelayStats& delay_stats() { return the_stats; }

void reset_keyboard() {
  key_held = false;
  held_key = 0;
  last_shown = 0;
}

void show_during_delay(std::uint64_t t, std::uint64_t ns) {
  // A batch's recording run shows nothing: its second run shows the screen at the same places.
  if (the_frontend == nullptr || stopping() || batch_run() == BatchRun::recording) return;
  if (ns < long_delay_ns && t - last_shown < show_interval_ns) return;
  last_shown = t;
  the_frontend->present();
}

void note_line_change(std::uint64_t t) { line_changed = t; }

PaceState pace_state() { return {line_changed, delay_ended, last_shown, the_stats}; }

void set_pace_state(const PaceState& state) {
  line_changed = state.line_changed;
  delay_ended = state.delay_ended;
  last_shown = state.last_shown;
  the_stats = state.stats;
}

std::uint64_t delay_origin() { return std::max(line_changed, delay_ended); }

void wait_delay(std::uint64_t deadline) {
  auto& c = clock();
  do check_stop();
  while (!c.wait_until(deadline));
  delay_ended = deadline;
}

void count_delay(std::uint64_t ns) {
  batch_note_wait(ns);
  the_stats.delay_ns += ns;
  the_stats.spin_ns += std::min(ns, spin_threshold_ns);
}

std::uint64_t timer_counts_ns(std::uint64_t counts) {
  // 1.193182 MHz: counts / 1193182 s = counts * 1e9 / 1193182 ns, rounded up.
  return (counts * 1000000000ULL + 1193181ULL) / 1193182ULL;
}

}  // namespace platform


// Ctrl-C never reaches the program as a key: it asks for a stop at the next key wait, and a flush
// of the keyboard buffer does not drop it.
std::uint16_t kbd_read() {
  if (platform::key_held) {
    platform::key_held = false;
    return platform::held_key;
  }
  auto& f = platform::frontend();
  for (;;) {
    platform::check_stop_at_key_wait();
    platform::last_shown = platform::clock().now();
    f.present();
    std::uint16_t k = 0;
    {
      // A job-control stop held back during a transfer takes effect here, where no line changes.
      const platform::KeyWait waiting;
      k = f.read_key();
    }
    if (k != platform::ctrl_c_key) return k;
    platform::note_ctrl_c();
  }
}

bool kbd_ready() {
  if (platform::key_held) return true;
  auto& f = platform::frontend();
  while (f.key_ready()) {
    const std::uint16_t k = f.read_key();
    if (k == platform::ctrl_c_key) {
      platform::note_ctrl_c();
      continue;
    }
    platform::key_held = true;
    platform::held_key = k;
    return true;
  }
  return false;
}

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
  platform::count_delay(ns);
  const std::uint64_t from = platform::delay_origin();
  platform::show_during_delay(from, ns);
  platform::wait_delay(from + ns);
}
