/*
 * Puts the program's global state back to its start values and connects a rig's keys, adapter and
 * clock to the platform for as long as the rig lives.
 */
#include "tests/support/rig.h"

#include "app/program.h"
#include "console/stop.h"

namespace rig {

void fresh_program() {
  program_startvalues();
  platform::screen() = platform::Screen{};
  platform::reset_timer();
  platform::delay_stats() = platform::DelayStats{};
  platform::reset_keyboard();
  platform::reset_stop();
}

Rig::Rig() {
  fresh_program();
  platform::install(&keys, &adapter, &clock);
}

// The platform was given pointers to this rig's members, which must not stay installed once they
// are destroyed.
Rig::~Rig() { platform::install(nullptr, nullptr, nullptr); }

void Rig::press(std::initializer_list<std::uint16_t> codes) {
  for (std::uint16_t c : codes) keys.queue.push_back(c);
}

void Rig::type(const std::string& text) {
  for (char c : text) keys.queue.push_back(platform::ascii_key(c));
}

std::string Rig::row(int r) const { return platform::screen().text(r); }

std::string Rig::text(int column, int r, int length) const {
  // Columns count from 1, string positions from 0.
  return row(r).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

const platform::Cell& Rig::cell(int column, int r) const { return platform::screen().at(column, r); }
int Rig::cursor_column() const { return platform::screen().cursor_column; }
int Rig::cursor_row() const { return platform::screen().cursor_row; }

}  // namespace rig
