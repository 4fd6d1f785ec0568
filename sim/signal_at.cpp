#include "sim/signal_at.h"

#include <csignal>
#include <cstdlib>

namespace sim {

namespace {

struct LineName {
  const char* name;
  bool control;
  std::uint8_t bit;
};

constexpr LineName line_names[] = {
    {"reset", false, line_reset},           {"SCL", false, line_scl},
    {"SDA", false, line_sda},               {"clock", false, line_clock},
    {"data_enable", false, line_data_enable}, {"write_data", false, line_write_data},
    {"mhz_enable", false, line_mhz_enable}, {"p09", false, line_p09},
    {"p16", true, line_p16},
};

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

bool parse_number(const std::string& s, unsigned long& n) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::strtoul(s.c_str(), nullptr, 10);
  return true;
}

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
  for (const auto& l : line_names) {
    if (e.compare(0, dash, l.name) == 0 && dash == std::string(l.name).size()) {
      at.control = l.control;
      at.line = l.bit;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string parse_signal_at(const std::string& text, SignalAt& at) {
  at = SignalAt{};
  const auto first = text.find(':');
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
  if (at.signal == 0 && parse_number(sig, number) && number > 0 && number < 65)
    at.signal = static_cast<int>(number);
  if (at.signal == 0) return form + ": unknown signal '" + sig + "' (" + signal_list() + ")";
  if (!parse_event(event, at))
    return form + ": unknown event '" + event +
           "' (LINE-rise or LINE-fall, LINE one of reset, SCL, SDA, clock, data_enable, "
           "write_data, mhz_enable, p09, p16; or page-byte)";
  return {};
}

void SignalTrigger::event() {
  if (fired_ || ++seen_ < at_.count) return;
  fired_ = true;
  std::raise(at_.signal);
}

// SDA falling while SCL is high starts a frame, rising ends it, except in the ninth clock of a
// byte, where the adapter releases SDA while SCL is high and the EEPROM holds the line low to
// acknowledge. Bits are taken at SCL's rise; a byte ends with the fall of its ninth clock.
void SignalTrigger::bus(bool scl, bool sda) {
  const bool was_scl = (data_ & line_scl) != 0, was_sda = (data_ & line_sda) != 0;
  if (scl && was_scl && sda != was_sda) {
    if (in_frame_ && bit_ == 9) return;
    in_frame_ = !sda;
    bit_ = 0;
    byte_ = 0;
    shift_ = 0;
    return;
  }
  if (!in_frame_ || scl == was_scl) return;
  if (!scl) {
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
  if (byte_ == 0) writing_ = (shift_ & 1) == 0;
  if (byte_ >= 2 && writing_ && at_.page_byte) event();
}

void SignalTrigger::lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) {
  (void)t;
  bus((data & line_scl) != 0, (data & line_sda) != 0);
  if (!at_.page_byte) {
    const std::uint8_t was = at_.control ? control_ : data_;
    const std::uint8_t now = at_.control ? control : data;
    const bool before = (was & at_.line) != 0, after = (now & at_.line) != 0;
    if (before != after && after == at_.rising) event();
  }
  data_ = data;
  control_ = control;
}

}  // namespace sim
