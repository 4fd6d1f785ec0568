/*
 * Parses a text such as TERM:SCL-rise:2 into a SignalAt and raises that signal at the Nth matching
 * event. SignalTrigger::lines() receives every change, lets bus() follow the two-wire frames and,
 * for a line event, compares the chosen line before and after. Both routes end in event(), which
 * counts and raises. The stored register bytes are the "before" side of these comparisons, so they
 * are replaced last.
 */
#include "sim/signal_at.h"

#include <csignal>
#include <cstdlib>

namespace sim {

namespace {

struct SignalName {
  const char* name;
  int signal;
};

constexpr SignalName signal_names[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP},   {"INT", SIGINT},
                                       {"QUIT", SIGQUIT}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                                       {"ALRM", SIGALRM}, {"TSTP", SIGTSTP}};

std::string signal_list() {
  std::string s;
  for (const auto& n : signal_names) s += std::string(n.name) + ", ";
  return s + "or a number";
}

// Digits only: the sign and leading spaces that strtoul would accept are refused. n is left alone
// on failure.
bool parse_number(const std::string& s, unsigned long& n) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::strtoul(s.c_str(), nullptr, 10);
  return true;
}

// Splits at the last dash. at.rising may already be set when the line name turns out to be
// unknown, so at is usable only after true.
bool parse_event(const std::string& e, SignalAt& at) {
  if (e == "page-byte") {
    at.page_byte = true;
    return true;
  }
  const auto dash = e.rfind('-');
  if (dash == std::string::npos) return false;
  const std::string edge = e.substr(dash + 1);
  if (edge != "rise" && edge != "fall") return false;
  at.rising = edge == "rise";
  for (const adapter::Line* l : adapter::lines) {
    if (l->direction == adapter::Direction::out && e.compare(0, dash, l->name) == 0 &&
        dash == std::string(l->name).size()) {
      at.line = l;
      return true;
    }
  }
  return false;
}

// The names of the output lines, for the message: "reset, SCL, ..., p16".
std::string output_names() {
  std::string names;
  for (const adapter::Line* l : adapter::lines)
    if (l->direction == adapter::Direction::out)
      names += (names.empty() ? "" : ", ") + std::string(l->name);
  return names;
}

}  // namespace

std::string parse_signal_at(const std::string& text, SignalAt& at) {
  at = SignalAt{};
  const auto first = text.find(':');
  // A missing first colon is passed on as npos, because npos + 1 would wrap to 0 and search from
  // the beginning. In TERM:SCL-rise:2 the colons are at 4 and 13, which leaves 8 characters for
  // the event.
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  const std::string form = "'" + text + "' is not SIGNAL:EVENT:N (for example TERM:mhz_enable-rise:3)";
  if (second == std::string::npos) return form;
  const std::string sig = text.substr(0, first);
  const std::string event = text.substr(first + 1, second - first - 1);
  unsigned long n = 0;
  if (!parse_number(text.substr(second + 1), n) || n == 0) return form + ": N counts from 1";
  at.count = static_cast<unsigned>(n);
  unsigned long number = 0;
  for (const auto& s : signal_names)
    if (sig == s.name) at.signal = s.signal;
  // Signal 0 stands for "not found", so a number is tried only when no name matched, and must be 1
  // to 64.
  if (at.signal == 0 && parse_number(sig, number) && number > 0 && number < 65)
    at.signal = static_cast<int>(number);
  if (at.signal == 0) return form + ": unknown signal '" + sig + "' (" + signal_list() + ")";
  if (!parse_event(event, at))
    return form + ": unknown event '" + event +
           "' (LINE-rise or LINE-fall, LINE one of " + output_names() + "; or page-byte)";
  return {};
}

void SignalTrigger::event() {
  if (fired_ || ++seen_ < at_.count) return;
  // Set before raising, since a handler runs inside std::raise and may already ask fired(). With a
  // count of 3, the first two events return above and the third gets here.
  fired_ = true;
  std::raise(at_.signal);
}

// SDA falling while SCL is high starts a frame, rising ends it, except in the ninth clock of a
// byte, where the adapter releases SDA while SCL is high and the EEPROM holds the line low to
// acknowledge. Bits are taken at SCL's rise; a byte ends with the fall of its ninth clock.
void SignalTrigger::bus(bool scl, bool sda) {
  const bool was_scl = adapter::level_in(adapter::scl, data_);
  const bool was_sda = adapter::level_in(adapter::sda, data_);
  if (scl && was_scl && sda != was_sda) {
    if (in_frame_ && bit_ == 9) return;
    // A repeated start also comes through here, so the byte count restarts and the next byte is
    // taken as a control byte again.
    in_frame_ = !sda;
    bit_ = 0;
    byte_ = 0;
    shift_ = 0;
    return;
  }
  if (!in_frame_ || scl == was_scl) return;
  if (!scl) {
    // The fall right after a start comes with bit_ 0 and finishes no byte.
    if (bit_ < 9) return;
    ++byte_;
    bit_ = 0;
    shift_ = 0;
    return;
  }
  if (++bit_ <= 8) {
    shift_ = static_cast<std::uint8_t>(shift_ << 1 | (sda ? 1 : 0));
    return;
  }
  // This is the ninth rise, with shift_ holding the full byte. byte_ grows only at the following
  // fall, so it is still 0 for the control byte, whose low bit 0 means a write.
  if (byte_ == 0) writing_ = (shift_ & 1) == 0;
  // Bytes 0 and 1 are the control byte and word address; the 40th data byte of a frame therefore
  // has byte_ 41.
  if (byte_ >= 2 && writing_ && at_.page_byte) event();
}

void SignalTrigger::lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) {
  (void)t;
  bus(adapter::level_in(adapter::scl, data), adapter::level_in(adapter::sda, data));
  // at_.line is null for a page-byte event, so it may be used only inside this branch.
  if (!at_.page_byte) {
    const bool in_control = at_.line->reg == adapter::control_register;
    const bool before = adapter::level_in(*at_.line, in_control ? control_ : data_);
    const bool after = adapter::level_in(*at_.line, in_control ? control : data);
    if (before != after && after == at_.rising) event();
  }
  data_ = data;
  control_ = control;
}

}  // namespace sim
