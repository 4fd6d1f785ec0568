// Stopping the program from outside: a signal raised at an exact event of a transfer, Ctrl-C in
// each state of the program, and what the terminal front end is asked to draw. The whole program
// runs through k40::run on the headless screen, with the simulated pager on the adapter and the
// virtual clock; the signals go through the real handlers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"
#include "app/stop.h"
#include "console/adapter_lines.h"
#include "console/keys.h"
#include "console/stop.h"
#include "sim/pager.h"
#include "sim/signal_at.h"
#include "sim/vcd.h"
#include "tests/support/messages.h"
#include "tests/support/rig.h"
#include "tests/support/script.h"
#include "tests/support/state.h"
#include "tests/support/trace_levels.h"

namespace {

using Image = std::array<std::uint8_t, 256>;
using Arrays = std::array<std::array<std::uint8_t, 38>, 3>;

// The adapter at rest. The array programmer leaves the bus lines as the port had them (low here).
constexpr std::uint8_t bus_lines = adapter::reset.mask() | adapter::scl.mask() | adapter::sda.mask();
constexpr std::uint8_t rest_data = adapter::rest_of(adapter::data_register);
constexpr std::uint8_t rest_data_5001 = rest_data & ~bus_lines;
constexpr std::uint8_t rest_control = adapter::rest_of(adapter::control_register);

const char* const cut_write = "interrupted during the write: the pager may hold a partial configuration";
const char* const cut_verify = "interrupted while the write was being checked";
const char* const cut_read = "interrupted during the read:";
const char* const cut_write_5001 = "interrupted during the write of the decoder arrays";

// What F1 writes on the defaults: the image and the three arrays.
struct Written {
  Image image{};
  Arrays arrays{};
};

Written defaults_written() {
  program_startvalues();
  initram();
  deflt5001warray3();
  (void)conv_databufout();
  Written w;
  std::memcpy(w.image.data(), databufout, 256);
  const std::uint8_t* a[3] = {warray1, warray2, warray3};
  for (int n = 0; n < 3; ++n) std::memcpy(w.arrays[n].data(), a[n], 38);
  program_startvalues();
  return w;
}

// The keyboard: keys of a script, given when the program waits, and keys typed during a transfer
// (`typed`), which wait in the buffer for a flush or the next read.
struct Keyboard : rig::Script {
  std::deque<std::uint16_t> typed;
  std::uint16_t read_key() override {
    if (typed.empty()) return Script::read_key();
    const std::uint16_t k = typed.front();
    typed.pop_front();
    return k;
  }
  bool key_ready() override { return !typed.empty(); }
};

// Types a key at the first rise of mhz_enable, in the middle of a write.
struct TypeDuringWrite : sim::Chip {
  Keyboard* keyboard = nullptr;
  std::uint16_t key = 0;
  bool was = false, done = false;
  void lines(std::uint64_t, std::uint8_t data, std::uint8_t) override {
    const bool now = (data & sim::line_mhz_enable) != 0;
    if (now && !was && !done) {
      keyboard->typed.push_back(key);
      done = true;
    }
    was = now;
  }
};

// The signal handlers of the program, for the length of a test.
struct StopSignals {
  StopSignals() { platform::catch_stop_signals(); }
  ~StopSignals() { platform::release_stop_signals(); }
};

// The whole program with a pager whose every bit is the opposite of what F1 writes, so that a
// page or an array written in part shows.
struct Session {
  rig::Rig rig;
  Keyboard keyboard;
  sim::Pager pager;
  std::optional<sim::SignalTrigger> trigger;
  Written written = defaults_written();

  Session() {
    sim::PagerMemory m{};
    for (int i = 0; i < 256; ++i) m[i] = static_cast<std::uint8_t>(~written.image[i]);
    for (int n = 0; n < 3; ++n)
      for (int i = 0; i < 38; ++i) m[256 + 38 * n + i] = written.arrays[n][i] == 1 ? 0 : 1;
    pager.load(m);
    pager.attach(rig.adapter);
    platform::install(&keyboard, &rig.adapter, &rig.clock);
  }

  void signal_at(const std::string& at) {
    sim::SignalAt when;
    ASSERT_EQ(sim::parse_signal_at(at, when), "");
    trigger.emplace(when);
    rig.adapter.chips.push_back(&*trigger);
  }

  k40::Ending run(bool array_programmer = false) {
    char name[] = "k40eedi-sim", arg[] = "5001";
    char* argv[] = {name, array_programmer ? arg : nullptr, nullptr};
    return k40::run(array_programmer ? 2 : 1, argv);
  }

  // How many pages of the EEPROM hold what F1 writes; every other page must hold what was there.
  int pages_written() {
    int n = 0;
    for (int p = 0; p < 32; ++p) {
      const std::uint8_t* cell = pager.eeprom.memory + 8 * p;
      if (std::memcmp(cell, written.image.data() + 8 * p, 8) == 0) {
        ++n;
        continue;
      }
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cell[i], static_cast<std::uint8_t>(~written.image[8 * p + i]))
            << "page " << p << " is written in part";
    }
    return n;
  }
  int arrays_written() {
    int n = 0;
    for (int a = 0; a < 3; ++a)
      if (std::memcmp(pager.decoder.array[a], written.arrays[a].data(), 38) == 0) ++n;
    return n;
  }
  std::string message() const { return rig.text(2, 24, 77); }
};

struct SignalCase {
  const char* name;
  const char* at;
  int status;
  const char* cut_short;  // the start of the text, or null for none
  int pages, arrays;      // written completely when the program ends
};

// Each stop cuts the transfer at the event, puts the lines to rest and leaves no page written in
// part. SIGINT waits for the transfer to end.
TEST(Stop, ASignalDuringAWriteLeavesTheAdapterAtRestAndNoPartialPage) {
  StopSignals handlers;
  const SignalCase cases[] = {
      {"TERM at the first page-write byte", "TERM:page-byte:1", 143, cut_write, 0, 0},
      {"HUP at the 40th page-write byte", "HUP:page-byte:40", 129, cut_write, 4, 0},
      {"TERM at the last page-write byte", "TERM:page-byte:256", 143, cut_write, 31, 0},
      {"TERM at the third rise of mhz_enable", "TERM:mhz_enable-rise:3", 143, cut_write, 32, 1},
      {"TERM at the fifth rise of mhz_enable", "TERM:mhz_enable-rise:5", 143, cut_write, 32, 2},
      {"TERM in the read-back", "TERM:SCL-rise:3000", 143, cut_verify, 32, 3},
      {"QUIT at the 40th page-write byte", "QUIT:page-byte:40", 131, cut_write, 4, 0},
      {"USR1 at the 40th page-write byte", "USR1:page-byte:40", 138, cut_write, 4, 0},
      {"USR2 at the third rise of mhz_enable", "USR2:mhz_enable-rise:3", 140, cut_write, 32, 1},
      {"ALRM in the read-back", "ALRM:SCL-rise:3000", 142, cut_verify, 32, 3},
      {"INT at the 40th page-write byte", "INT:page-byte:40", 130, nullptr, 32, 3},
      {"TERM in the start-up reset", "TERM:p09-rise:1", 143, nullptr, 0, 0},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.signal_at(c.at);
    s.keyboard.keys({key::f1});
    const k40::Ending e = s.run();
    EXPECT_TRUE(s.trigger->fired());
    EXPECT_TRUE(e.stopped);
    EXPECT_EQ(e.status, c.status);
    const std::string cut = e.cut_short == nullptr ? "" : e.cut_short;
    if (c.cut_short == nullptr)
      EXPECT_EQ(cut, "");
    else
      EXPECT_EQ(cut.rfind(c.cut_short, 0), 0u) << cut;
    EXPECT_EQ(s.rig.adapter.data, rest_data);
    EXPECT_EQ(s.rig.adapter.control, rest_control);
    EXPECT_EQ(s.pages_written(), c.pages);
    EXPECT_EQ(s.arrays_written(), c.arrays);
    // The way out keeps the bus timing; what it breaks on purpose is the byte it drops with a
    // start condition, and the programming pulse it ends.
    for (const sim::Violation& v : s.pager.eeprom.violations.list())
      EXPECT_EQ(v.kind, sim::Violation::Kind::condition_in_byte) << v.text;
    for (const sim::Violation& v : s.pager.decoder.violations.list())
      EXPECT_EQ(v.kind, sim::Violation::Kind::short_pulse) << v.text;
    if (c.status == 130) {
      EXPECT_EQ(s.message().rfind(rig::shown(msg::verifying, "ok!"), 0), 0u) << s.message();
    }
  }
}

TEST(Stop, TheTraceOfAStoppedWriteEndsWithEveryLineAtRest) {
  StopSignals handlers;
  const std::string path = std::string(K40_BINARY_DIR) + "/test_stop_trace.vcd";
  Session s;
  s.signal_at("TERM:page-byte:40");
  sim::VcdTrace trace(path);
  trace.attach(s.rig.adapter);
  s.keyboard.keys({key::f1});
  EXPECT_EQ(s.run().status, 143);
  ASSERT_TRUE(trace.close(s.rig.clock.now()));
  const auto levels = rig::final_levels(path);
  for (const auto& [name, want] : rig::trace_at_rest) {
    ASSERT_EQ(levels.count(name), 1u) << name;
    EXPECT_EQ(levels.at(name), want) << name;
  }
}

TEST(Stop, ASignalDuringAReadLeavesTheConfigurationAsItWas) {
  StopSignals handlers;
  Session s;
  s.signal_at("HUP:SCL-rise:500");
  rig::Config before;
  s.keyboard.then([&] { before = rig::Config::now(); }).keys({key::f2});
  const k40::Ending e = s.run();
  EXPECT_EQ(e.status, 129);
  EXPECT_EQ(std::string(e.cut_short == nullptr ? "" : e.cut_short).rfind(cut_read, 0), 0u);
  EXPECT_TRUE(rig::Config::now() == before);
  EXPECT_EQ(s.rig.adapter.data, rest_data);
  EXPECT_EQ(s.pages_written(), 0);
}

// The programming pulse is cut short, and the array keeps its content.
// The array programmer never drives the bus lines, not even on its way out.
TEST(Stop, ASignalInTheArrayProgrammersPulseEndsThePulseAndLeavesTheBusLinesAlone) {
  StopSignals handlers;
  Session s;
  s.signal_at("TERM:mhz_enable-rise:2");
  std::uint8_t bus_seen = 0;
  struct BusLines : sim::Watcher {
    std::uint8_t* seen;
    void sample(std::uint64_t, std::uint8_t data, std::uint8_t, std::uint8_t) override {
      *seen = static_cast<std::uint8_t>(*seen | (data & bus_lines));
    }
  } watch;
  watch.seen = &bus_seen;
  s.rig.adapter.watcher = &watch;
  std::uint8_t before[3][38];
  std::memcpy(before, s.pager.decoder.array, sizeof before);
  s.keyboard.keys({key::f1});
  const k40::Ending e = s.run(true);
  EXPECT_EQ(e.status, 143);
  EXPECT_EQ(std::string(e.cut_short == nullptr ? "" : e.cut_short).rfind(cut_write_5001, 0), 0u);
  EXPECT_EQ(s.rig.adapter.data, rest_data_5001);
  EXPECT_EQ(s.rig.adapter.control, rest_control);
  EXPECT_EQ(bus_seen, 0);
  EXPECT_EQ(std::memcmp(before, s.pager.decoder.array, sizeof before), 0);
}

// A virtual clock on which SIGTERM arrives at `alarm`, in the middle of a delay: a wait across
// that time ends there, as a sleep that the signal interrupts does.
struct AlarmClock : platform::VirtualClock {
  std::uint64_t alarm = ~0ULL;
  bool wait_until(std::uint64_t deadline) override {
    if (deadline < alarm) return VirtualClock::wait_until(deadline);
    t = std::max(t, alarm);
    alarm = ~0ULL;
    std::raise(SIGTERM);
    return false;
  }
};

// Sets the alarm 5.5 ms after mhz_enable's first rise, inside the 10 ms programming pulse, and
// notes when the pulse ends.
struct PulseAlarm : sim::Watcher {
  AlarmClock* clock = nullptr;
  std::uint64_t rise = 0, fall = 0, alarm = 0;
  bool high = false;
  void sample(std::uint64_t t, std::uint8_t data, std::uint8_t, std::uint8_t) override {
    const bool now = (data & sim::line_mhz_enable) != 0;
    if (now && !high && rise == 0) {
      rise = t;
      alarm = clock->alarm = t + 5500000;
    }
    if (!now && high && fall == 0) fall = t;
    high = now;
  }
};

// At a software-loop speed and under the interval timer alike, a signal that arrives in the
// middle of a 10 ms pulse ends it then and there.
TEST(Stop, ASignalInTheMiddleOfADelayEndsItAtOnce) {
  StopSignals handlers;
  const struct { const char* name; int steps; } speeds[] = {{"Speed 3", 0}, {"Interrupt", 3}};
  for (const auto& sp : speeds) {
    SCOPED_TRACE(sp.name);
    Session s;
    AlarmClock clock;
    platform::install(&s.keyboard, &s.rig.adapter, &clock);
    PulseAlarm pulse;
    pulse.clock = &clock;
    s.rig.adapter.watcher = &pulse;
    // Page 3, down to "Program speed", then cycled on from "Speed 3".
    s.keyboard.keys({key::pgdn, key::pgdn, key::down, key::down, key::down, key::down,
                     key::down, key::down});
    for (int i = 0; i < sp.steps; ++i) s.keyboard.keys({key::space});
    s.keyboard.keys({key::f1});
    EXPECT_EQ(s.run().status, 143);
    ASSERT_NE(pulse.rise, 0u);
    EXPECT_EQ(pulse.fall, pulse.alarm);
  }
}

TEST(Stop, TheMessageSaysWhatStoppedTheProgramAndWhatItCutShort) {
  const auto ending = [](int sig, platform::StopCause cause, const char* cut) {
    k40::Ending e;
    e.stopped = true;
    e.stop = {sig, cause};
    e.cut_short = cut;
    return k40::stop_message(e);
  };
  using platform::StopCause;
  EXPECT_EQ(ending(SIGTERM, StopCause::signal, nullptr), "stopped by signal 15 (Terminated)");
  EXPECT_EQ(ending(SIGHUP, StopCause::signal, "interrupted during the write: x"),
            "stopped by signal 1 (Hangup); interrupted during the write: x");
  EXPECT_EQ(ending(SIGHUP, StopCause::input_ended, nullptr),
            "stopped, as the terminal's input has ended");
  EXPECT_EQ(ending(SIGINT, StopCause::ctrl_c, nullptr), "");
  EXPECT_EQ(k40::stop_message(k40::Ending{}), "");
}

// ---- Ctrl-C ----

struct CtrlCCase {
  const char* name;
  bool array_programmer;
  std::vector<std::uint16_t> keys;  // before Ctrl-C
  const char* message;              // the message line as the program leaves it
};

// Ctrl-C ends the program at once wherever it waits for a key, with the adapter at rest; at a
// question it is no answer.
TEST(CtrlC, EndsTheProgramAtTheKeyWaitOfEveryState) {
  const std::string menu = " [SP] SELECT  [F1] WR PAGER";
  const std::string exit_question = rig::shown(msg::exit_question);
  const std::string written = rig::shown(msg::verifying, "ok!");
  const CtrlCCase cases[] = {
      {"choosing a field", false, {}, " [SP] SELECT"},
      {"in the middle of a pager number", false, {platform::ascii_key('1')}, " [SP] SELECT"},
      {"at the exit question", false, {key::esc}, exit_question.c_str()},
      {"at the overwrite question", false, {}, nullptr},
      {"after an outcome", false, {key::f1}, written.c_str()},
      {"in the array programmer", true, {key::right}, nullptr},
      {"at the array programmer's exit question", true, {key::esc}, nullptr},
  };
  for (const CtrlCCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.keyboard.keys(c.keys).keys({platform::ctrl_c_key});
    const k40::Ending e = s.run(c.array_programmer);
    EXPECT_TRUE(e.stopped);
    EXPECT_EQ(e.status, 130);
    EXPECT_EQ(e.stop.cause, platform::StopCause::ctrl_c);
    EXPECT_EQ(e.cut_short, nullptr);
    EXPECT_TRUE(s.keyboard.done());
    if (c.message != nullptr) {
      EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
    }
  }
}

// Ctrl-C typed during a transfer waits for its end: the write and its check run to the outcome,
// and the program ends at the key wait that follows. A flush of the keyboard does not drop it.
TEST(CtrlC, TypedDuringATransferActsAfterTheOutcome) {
  for (bool array_programmer : {false, true}) {
    SCOPED_TRACE(array_programmer ? "array programmer" : "editor");
    Session s;
    TypeDuringWrite typist;
    typist.keyboard = &s.keyboard;
    typist.key = platform::ctrl_c_key;
    s.rig.adapter.chips.push_back(&typist);
    s.keyboard.keys({key::f1});
    const k40::Ending e = s.run(array_programmer);
    EXPECT_TRUE(typist.done);
    EXPECT_EQ(e.status, 130);
    EXPECT_EQ(e.cut_short, nullptr);
    if (array_programmer) {
      EXPECT_EQ(s.rig.text(16, 15, 15), "Verifying...ok!");
    } else {
      EXPECT_EQ(s.message().rfind(rig::shown(msg::verifying, "ok!"), 0), 0u) << s.message();
      EXPECT_EQ(s.pages_written(), 32);
      EXPECT_EQ(s.arrays_written(), 3);
    }
  }
}

// ---- job control ----

bool blocked(int sig) {
  sigset_t set;
  sigprocmask(SIG_BLOCK, nullptr, &set);
  return sigismember(&set, sig) == 1;
}

// The front end's own SIGTSTP handler (ncurses suspends the terminal in it): here it counts.
volatile std::sig_atomic_t front_end_stops = 0;
void front_end_stop(int) { front_end_stops = front_end_stops + 1; }

// Notes at each rise of mhz_enable whether SIGTSTP has reached the front end, and whether the
// terminal's stops would take effect there.
struct PulseSeesStops : sim::Chip {
  int pulses = 0, stops_seen = 0, let_through = 0;
  bool was = false;
  void lines(std::uint64_t, std::uint8_t data, std::uint8_t) override {
    const bool now = (data & sim::line_mhz_enable) != 0;
    if (now && !was) {
      ++pulses;
      stops_seen += front_end_stops;
      if (!blocked(SIGTTIN) || !blocked(SIGTTOU)) ++let_through;
    }
    was = now;
  }
};

// SIGTSTP in the middle of a programming pulse is held back and handed to the front end's own
// handler at the key wait that follows the outcome; SIGTTIN and SIGTTOU are blocked while the
// lines change and let through where a key is awaited. Released, the actions are as before.
TEST(JobControl, AStopIsHeldBackDuringATransferAndTakenAtTheKeyWait) {
  for (bool array_programmer : {false, true}) {
    SCOPED_TRACE(array_programmer ? "array programmer" : "editor");
    struct sigaction front_end {}, before {};
    front_end.sa_handler = front_end_stop;
    sigemptyset(&front_end.sa_mask);
    sigaction(SIGTSTP, &front_end, &before);
    front_end_stops = 0;
    {
      StopSignals handlers;
      Session s;
      s.signal_at("TSTP:mhz_enable-rise:1");
      PulseSeesStops pulse;
      s.rig.adapter.chips.push_back(&pulse);
      std::vector<int> stops_at_keys;
      bool tty_stops_let_through = true;
      auto look = [&] {
        stops_at_keys.push_back(static_cast<int>(front_end_stops));
        tty_stops_let_through = tty_stops_let_through && !blocked(SIGTTIN) && !blocked(SIGTTOU);
      };
      s.keyboard.then(look).keys({key::f1}).then(look).keys({platform::ctrl_c_key});
      EXPECT_EQ(s.run(array_programmer).status, 130);
      EXPECT_TRUE(s.trigger->fired());
      EXPECT_GT(pulse.pulses, 1);
      EXPECT_EQ(pulse.stops_seen, 0);
      EXPECT_EQ(pulse.let_through, 0);
      EXPECT_EQ(stops_at_keys, std::vector<int>({0, 1}));
      EXPECT_TRUE(tty_stops_let_through);
    }
    struct sigaction after {};
    sigaction(SIGTSTP, &before, &after);
    EXPECT_EQ(after.sa_handler, front_end_stop);
    EXPECT_FALSE(blocked(SIGTTIN) || blocked(SIGTTOU));
  }
}

// A SIGTSTP held back during a transfer is taken when the signals are released, unless a SIGCONT
// came after it: the stop it asked for is over then, and the program goes on.
TEST(JobControl, AContinueAfterAHeldStopCancelsIt) {
  struct Case {
    const char* name;
    std::vector<int> signals;
    bool stops;
  };
  const Case cases[] = {
      {"a stop alone is taken at the release", {SIGTSTP}, true},
      {"a continue after it cancels it", {SIGTSTP, SIGCONT}, false},
      {"a continue before it does not", {SIGCONT, SIGTSTP}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setpgid(0, 0);  // a group with its parent in the session, which job control stops
      platform::catch_stop_signals();
      for (int sig : c.signals) std::raise(sig);
      platform::release_stop_signals();
      ::_exit(0);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, WUNTRACED), pid);
    EXPECT_EQ(WIFSTOPPED(raw), c.stops);
    if (WIFSTOPPED(raw)) {
      ::kill(pid, SIGCONT);
      ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    }
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  }
}

// ---- what the terminal front end draws ----

// A front end that draws, as the terminal does, only what changed; each drawing's message line
// is kept.
struct Drawing : rig::Script {
  platform::ShownScreen shown;
  std::vector<std::string> drawn;
  int presents = 0;
  void present() override {
    ++presents;
    if (shown.changed(platform::screen())) drawn.push_back(platform::screen().text(24).substr(1, 20));
  }
};

// A whole F1 asks for the screen well over a hundred times (before every delay of 1 ms or more);
// it is drawn five times: blank during the start-up reset of the adapter, the first page, each of
// the two progress messages as soon as it is shown, and the outcome.
TEST(Drawing, AWriteDrawsTheScreenOnlyWhenItChanged) {
  Session s;
  Drawing d;
  platform::install(&d, &s.rig.adapter, &s.rig.clock);
  d.keys({key::f1});
  EXPECT_THROW(s.run(), platform::KeysExhausted);
  EXPECT_GT(d.presents, 100);
  const std::vector<std::string> want = {std::string(20, ' '), " [SP] SELECT  [F1] W", " Write to pager...  ",
                                         " Verifying...       ", " Verifying...ok!    "};
  EXPECT_EQ(d.drawn, want);
}

}  // namespace
