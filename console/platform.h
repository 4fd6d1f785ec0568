// Start-up of the platform layer: the screen model, the front end that shows it and supplies the
// keys, the adapter behind the parallel-port registers, and the clock that paces the delays.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace platform {

// Makes sure that descriptors 0, 1 and 2 are open, each one that is not on /dev/null: a program
// started with one closed would otherwise give it to the first file it opens, and its messages
// would go into that file (a trace, a save's temporary file). Every program's entry calls it
// first, before anything opens a file.
void open_standard_files();

// The name that begins every message the running program prints ("k40eedi", "k40eedi-sim"). The
// program's entry sets it first; "k40eedi" until then.
void set_program_name(const char* name);
const char* program_name();

inline constexpr int columns = 80;
inline constexpr int rows = 25;

// The screen model: 80 x 25 cells of a code page 437 character and an attribute, and the cursor.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

struct Screen {
  Cell cell[rows][columns];
  int cursor_column = 1;  // 1-based
  int cursor_row = 1;
  std::uint8_t attr = 0x07;  // the DOS console's start attribute: light grey on black

  void clear();
  void write(std::uint8_t ch);
  // Row r (1-based) as text, code page 437 bytes as they are.
  std::string text(int row) const;
  const Cell& at(int column, int row) const { return cell[row - 1][column - 1]; }
};

Screen& screen();

// What a front end has shown: it draws only when the screen model (cells and cursor) differs.
class ShownScreen {
 public:
  // True when `s` differs from what was shown last, or nothing has been shown; `s` is then taken
  // as shown.
  bool changed(const Screen& s);
  // The terminal lost what it showed (a resize): the next changed() is true.
  void forget() { valid_ = false; }

 private:
  Screen last_;
  bool valid_ = false;
};

// Where the keys come from, and where the screen is shown.
class Frontend {
 public:
  virtual ~Frontend() = default;
  virtual std::uint16_t read_key() = 0;
  virtual bool key_ready() = 0;
  // Shows the screen model (a terminal front end draws what changed; a headless one has nothing
  // to do). Called before every key wait, before every delay of 1 ms or more, and at least every
  // 20 ms during a run of shorter ones, so that a message shown during a transfer appears at once.
  virtual void present() {}
};

// The headless front end for tests. Keys in `queue` are typed one at a time, each when the program
// waits for a key, as a user types after looking at the screen; keys in `typeahead` are already
// waiting in the keyboard buffer (a flush drops them). Reading with both empty throws
// KeysExhausted, so a test whose script ends early stops instead of hanging.
struct KeysExhausted {};

class ScriptedKeys : public Frontend {
 public:
  std::deque<std::uint16_t> queue;
  std::deque<std::uint16_t> typeahead;
  std::uint16_t read_key() override;
  bool key_ready() override { return !typeahead.empty(); }
};

class Clock;

// What lies behind the three parallel-port registers.
class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual std::uint8_t in(std::uint16_t port) = 0;
  // Writes a register; returns a time on the installed clock at which the lines already have
  // their new levels, from which the next delay counts.
  virtual std::uint64_t out(std::uint16_t port, std::uint8_t value) = 0;
  // Sends the line changes that the back end holds queued; one that writes at once has none.
  virtual void flush() {}
  // After a crash: whatever is queued dropped, and the lines at the levels the registers hold
  // sent at once; one that writes at once has done so already.
  virtual void rest_now() {}
  // Runs `routine(context)`, a driver routine in which no input steers a line, as one batch
  // (port_batched in console/console.h). A back end that writes at once just runs it.
  virtual void batch(void (*routine)(void*), void* context) { routine(context); }
  // The clock of the delays where the back end times them itself (an FT232H's device time);
  // null where the host's clock does.
  virtual Clock* own_clock() { return nullptr; }
  // Empty while the adapter answers; once it has stopped answering (unplugged), the line that
  // says so, for the end of the run.
  virtual std::string gone_message() const { return {}; }
  // What the adapter's set-up found worth knowing but not in the way (an FT232H whose latency
  // timer did not take the program's setting), for the adapter check; empty for nothing.
  virtual std::string setup_note() const { return {}; }
};

// The front end `inner` with the port's queue sent (PortBackend::flush) before each key wait and
// each showing of the screen: the lines never wait in a queue while the program waits for the
// user.
class FlushingFrontend : public Frontend {
 public:
  FlushingFrontend(Frontend& inner, PortBackend& port) : inner_(inner), port_(port) {}
  std::uint16_t read_key() override {
    port_.flush();
    return inner_.read_key();
  }
  bool key_ready() override {
    port_.flush();
    return inner_.key_ready();
  }
  void present() override {
    port_.flush();
    inner_.present();
  }

 private:
  Frontend& inner_;
  PortBackend& port_;
};

// Time for the delays and the simulated chips, in nanoseconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t now() = 0;
  // Returns true at `deadline` or within a few microseconds after it, never before; or false
  // before it when a signal has interrupted the wait or a stop is asked for (console/stop.h), so
  // that the caller can act on it and wait on.
  virtual bool wait_until(std::uint64_t deadline) = 0;
};

// The monotonic clock of the machine. It asks for a timer slack of 1 ns, so that a sleep ends
// when it was asked to and not up to the default 50 us later. A wait shorter than
// spin_threshold_ns spins on the clock; a longer one sleeps until about 1 ms before its end, then
// until spin_threshold_ns before it, and spins the rest, watching for a stop.
class RealClock : public Clock {
 public:
  RealClock();
  std::uint64_t now() override;
  bool wait_until(std::uint64_t deadline) override;
};

// A clock that advances instead of waiting: a whole transfer takes no real time.
class VirtualClock : public Clock {
 public:
  std::uint64_t t = 0;
  std::uint64_t now() override { return t; }
  bool wait_until(std::uint64_t deadline) override {
    if (deadline > t) t = deadline;
    return true;
  }
};

// Installs what lies behind the platform services. The delays' pace starts afresh on `clock`, at
// its present time.
void install(Frontend* frontend, PortBackend* port, Clock* clock);
Frontend& frontend();
PortBackend& port();
Clock& clock();
// Puts `clock` in the installed clock's place, the pace of the delays kept, and returns the one
// it replaced: a batch's recording run is timed by a clock of its own (console/batch.h).
Clock* use_clock(Clock* clock);

// Waits shorter than this spin on the clock; a longer one sleeps until this long before its end
// and spins the rest, as a sleep wakes up to some tens of microseconds late.
inline constexpr std::uint64_t spin_threshold_ns = 100000;

// Counts of what the delays did, for tests and benchmarks.
struct DelayStats {
  std::uint64_t loop_calls = 0;   // calls of cpu_delay_loop
  std::uint64_t loop_passes = 0;  // passes of the software loop, summed
  std::uint64_t timer_irqs = 0;   // interrupts of the interval timer delivered
  std::uint64_t delay_ns = 0;     // the delays' lengths, summed
  std::uint64_t spin_ns = 0;      // what the waits must spin of them: each up to spin_threshold_ns
};
DelayStats& delay_stats();
// Counts a delay of `ns` into delay_stats().
void count_delay(std::uint64_t ns);

// The keyboard's and the screen's start state: no key held back by kbd_ready, the screen not yet
// shown. Tests call it between cases.
void reset_keyboard();

// When a delay shows the screen: before a delay of `long_delay_ns` or more, and when
// `show_interval_ns` have passed since the screen was last shown. `t` is when the delay of `ns`
// began.
inline constexpr std::uint64_t long_delay_ns = 1000000;
inline constexpr std::uint64_t show_interval_ns = 20000000;
void show_during_delay(std::uint64_t t, std::uint64_t ns);

// The pace of the adapter's delays. A delay ends its length after the later of the last line
// change and the end of the delay before it. So what the program spends between a line change
// and its delay (the way into the wait, showing the screen) is part of the delay instead of
// coming on top of it, back-to-back delays keep their full lengths, and no delay ends before its
// length has passed since the line change that it follows.
void note_line_change(std::uint64_t t);  // the lines have had new levels since `t`
std::uint64_t delay_origin();  // where the next delay counts from
// Waits on the installed clock until `deadline`, the end of a delay that counted from
// delay_origin(), and takes it as the end of the last delay. A stop (console/stop.h) is taken
// before the wait and as soon as it is asked for during it.
void wait_delay(std::uint64_t deadline);

// The pace of the delays, where the screen was last shown and the delays' counts: what a back
// end that runs a routine twice (PortBackend::batch) puts back before the second run.
struct PaceState {
  std::uint64_t line_changed = 0, delay_ended = 0, last_shown = 0;
  DelayStats stats;
};
PaceState pace_state();
void set_pace_state(const PaceState& state);

// A write to the interval timer's ports (0x40, 0x43) or the interrupt controller's (0x20).
void timer_out(std::uint16_t port, std::uint8_t value);

// The interval timer's and the interrupt vectors' start values: no handler on vector 8, the
// timer stopped. Tests call it between cases.
void reset_timer();

// A function that file_open (and file_save_open, with the held file's name) calls with the name
// and the open mode just before it opens the file, or null (the start value). Tests use it to change the files between two opens, as another
// program could. The steps of a save have a hook of their own (console/safe_write.h).
using FileOpenHook = void (*)(const char* name, const char* openmode);
void set_file_open_hook(FileOpenHook hook);

// Nanoseconds of `counts` periods of the 1.193182 MHz timer clock, rounded up.
std::uint64_t timer_counts_ns(std::uint64_t counts);
inline constexpr std::uint64_t loop_pass_ps = 62500;  // one software-loop pass, in picoseconds

}  // namespace platform
