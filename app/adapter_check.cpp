// The adapter check (app/adapter_check.h).
#include "app/adapter_check.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "app/stop.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/stop.h"

namespace k40 {

namespace {

constexpr std::uint64_t ns_per_ms = 1000000;
constexpr unsigned settle_ms = 1;      // after a change, before an input is read
constexpr unsigned sample_ms = 10;     // the live inputs' pace
constexpr int interrupted_status = 130;

// The position here is the input's bit number in live_inputs' change mask: power 1, SDA in 2,
// decoder data 4.
const adapter::Line* const inputs[] = {&adapter::power, &adapter::sda_in, &adapter::decoder_data};

// Thrown where the check cannot go on, and caught in check_adapter. Run::fail, by contrast, only
// records a finding and lets the remaining steps run.
struct Failed {
  std::string line;  // the verdict: what failed and what to do
};

// The registers' bytes with every output at rest and the bits of other port lines kept.
std::uint8_t at_rest(std::uint16_t reg) {
  // With a register reading 0xA5, lines in 0x0F and a rest value of 0x02, the result is 0xA0 |
  // 0x02 = 0xA2.
  const std::uint8_t mine = adapter::lines_of(reg);
  return static_cast<std::uint8_t>((port_in(reg) & ~mine) | adapter::rest_of(reg));
}

// Both registers are rewritten from a fresh read, and the flush sends the writes on before the
// caller waits or reads an input.
void all_at_rest() {
  port_out(adapter::data_register, at_rest(adapter::data_register));
  port_out(adapter::control_register, at_rest(adapter::control_register));
  platform::port().flush();
}

bool level(const adapter::Line& input) {
  return adapter::level_in(input, port_in(adapter::status_register));
}

// Ctrl-C ends the check at once: no transfer runs that it would cut short.
void check_interrupt() {
  // Ctrl-C is tested before check_stop and leaves as Stopped, which no handler inside Run catches.
  // It therefore unwinds the whole check up to run_guarded in check_adapter.
  if (platform::interrupted()) throw platform::Stopped{SIGINT, platform::StopCause::ctrl_c};
  platform::check_stop();
}

void wait_ms(unsigned ms) {
  platform::Clock& c = platform::clock();
  // The deadline is fixed once. A wait_until that returns false only leads to a stop check and
  // another wait for the same moment, so early returns don't lengthen the pause.
  const std::uint64_t until = c.now() + ms * ns_per_ms;
  while (!c.wait_until(until)) check_interrupt();
  // A stop that arrived during a wait that ran its full time is noticed here, before the caller
  // moves another line.
  check_interrupt();
}

// `line` alone away from rest (high: its pin high), every other output at rest.
void only(const adapter::Line& line, bool high) {
  // Everything returns to rest first, so the line moved by the previous step is back before this
  // one leaves rest, even when the two sit in different registers.
  all_at_rest();
  const std::uint8_t rest = at_rest(line.reg);
  // The line's own bit is cleared before bit_for's value is put in, because the rest byte may
  // already have it set; an OR alone could never take it to 0.
  const std::uint8_t away =
      static_cast<std::uint8_t>((rest & ~line.mask()) | adapter::bit_for(line, high));
  port_out(line.reg, away);
  platform::port().flush();
}

const char* high_low(bool high) { return high ? "high" : "low"; }

class Run {
 public:
  Run(const AdapterCheck& check, std::FILE* out, std::FILE* in) : c_(check), out_(out), in_(in) {}

  // The order matters: the supply test stands before outputs() and loopback(), the two steps that
  // take lines away from rest. Access problems and loopback mismatches add to failures_ and the
  // run continues, while a supply on the power line or the end of input throws Failed.
  int operator()() {
    say(c_.program + std::string(": adapter check of ") + c_.adapter +
        ", with no pager in the adapter");
    access();
    all_at_rest();
    require_no_supply("at the start, before any output moves");
    outputs();
    loopback();
    live_inputs();
    all_at_rest();
    return failures_ == 0 ? 0 : 1;
  }

  int failures() const { return failures_; }
  const std::string& first_failure() const { return first_; }

 private:
  void say(const std::string& s) {
    std::fprintf(out_, "%s\n", s.c_str());
    std::fflush(out_);
  }

  void fail(const std::string& what) {
    say("  FAILED: " + what);
    // Only the first failure is kept for the closing verdict; later ones appear in the step output
    // alone.
    if (failures_++ == 0) first_ = what;
  }

  void access() {
    say("access:");
    if (c_.access.empty()) say("  nothing in the way");
    for (const AccessFinding& f : c_.access) {
      if (f.problem)
        fail(f.what + "; " + f.fix);
      else
        say("  note: " + f.what + (f.fix.empty() ? "" : "; " + f.fix));
    }
  }

  std::string at(const adapter::Line& line) const { return c_.place ? c_.place(line) : ""; }

  // With a supply on the power line, a pager is in the adapter (or the line does not read "no
  // supply" on its own): nothing may move, since mhz_enable could program its decoder.
  void require_no_supply(const char* when) {
    // Called again before every single move, not just at the start, so a pager inserted halfway
    // through the walk stops it at the next step.
    if (!level(adapter::power)) return;
    all_at_rest();
    throw Failed{"the power line (" + at(adapter::power) + ") reads a supply " + when +
                 ": remove the pager first; with the adapter empty it must read no supply, "
                 "so pull it to ground as the README's \"The power line with no pager\" says"};
  }

  // Waits for Enter, or the step's time; false when the input has ended.
  bool next() {
    // On the timer `in_` is never read, so the walk can run without a keyboard.
    if (c_.step_ms > 0) {
      wait_ms(c_.step_ms);
      return true;
    }
    char line[256];
    for (;;) {
      check_interrupt();
      pollfd p{fileno(in_), POLLIN, 0};
      // The poll gives up after 10 ms, so the loop gets back to check_interrupt even if Enter
      // never comes. fgets returns null at the end of input, which outputs() turns into a Failed.
      if (::poll(&p, 1, static_cast<int>(sample_ms)) > 0)
        return std::fgets(line, sizeof line, in_) != nullptr;
    }
  }

  void outputs() {
    say("outputs, one at a time away from rest, every other output at rest (" +
        (c_.step_ms > 0 ? "each for " + std::to_string(c_.step_ms) + " ms"
                        : std::string("Enter for the next")) +
        "):");
    for (const adapter::Line* line : adapter::lines) {
      if (line->direction != adapter::Direction::out) continue;
      require_no_supply("before an output moves");
      // The tested level is the opposite of rest: a line resting high is driven low and the meter
      // text is "0 V"; one resting low is driven high and the text is c_.high.
      const bool high = line->rest != adapter::Rest::high;
      only(*line, high);
      say("  " + std::string(line->name) + " at " + at(*line) + ": " + high_low(high) +
          " (rest " + high_low(!high) + "); a meter there shows " +
          (high ? c_.high : std::string("0 V")));
      if (!next()) throw Failed{"standard input ended before the outputs were walked"};
      all_at_rest();
    }
    say("  every output back at rest");
  }

  void loopback() {
    say("loopback, no meter needed:");
    // Low comes first and is the only level that has to be driven away from rest. For high,
    // all_at_rest is enough, as SDA out rests high. An SDA in stuck at either level fails one of
    // the two passes.
    for (const bool high : {false, true}) {
      require_no_supply("before SDA out moves");
      if (high) all_at_rest(); else only(adapter::sda, false);
      wait_ms(settle_ms);
      const bool read = level(adapter::sda_in);
      const std::string step =
          std::string("SDA out ") + high_low(high) + ", SDA in reads " + high_low(read);
      if (read == high)
        say("  " + step + ": ok");
      else
        fail(step + ": SDA in (" + at(adapter::sda_in) + ") does not follow SDA out (" +
             at(adapter::sda) + "); check the wire from SDA out to the EEPROM's bus and from the "
             "bus to SDA in, and the bus's pull-up");
    }
    all_at_rest();
    if (!level(adapter::power))
      say("  power reads no supply: ok");
  }

  void live_inputs() {
    say("inputs, live as they change (" +
        (c_.step_ms > 0 ? "for " + std::to_string(c_.step_ms) + " ms"
                        : std::string("until Enter")) +
        "):");
    // Three inputs give masks 0 to 7, so 0xFF matches none of them and the first show() prints in
    // every case. Power high, SDA in low and decoder data high make 1 + 4 = 5, and the next line
    // appears when that number changes.
    std::uint8_t last = 0xFF;
    const auto show = [&] {
      std::string s;
      std::uint8_t now = 0;
      for (std::size_t i = 0; i < std::size(inputs); ++i) {
        const bool h = level(*inputs[i]);
        now = static_cast<std::uint8_t>(now | (h ? 1u << i : 0u));
        s += std::string(" ") + inputs[i]->name + " " + high_low(h);
      }
      if (now != last) say(" " + s);
      last = now;
    };
    show();
    if (c_.step_ms > 0) {
      // The time is rounded up to whole samples: a step_ms of 25 runs for t = 0, 10 and 20, about
      // 30 ms.
      for (unsigned t = 0; t < c_.step_ms; t += sample_ms) {
        wait_ms(sample_ms);
        show();
      }
      return;
    }
    char line[256];
    for (;;) {
      check_interrupt();
      pollfd p{fileno(in_), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(sample_ms)) > 0) {
        (void)std::fgets(line, sizeof line, in_);
        // A line and the end of input both finish the step here, unlike in next(), because nothing
        // is left to walk.
        return;
      }
      show();
    }
  }

  const AdapterCheck& c_;
  std::FILE* out_;
  std::FILE* in_;
  // Outlives the call to operator(), so check_adapter can read the count and the first failure
  // after the guarded run.
  int failures_ = 0;
  std::string first_;
};

void said(const char* program, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", program, line.c_str());
}

}  // namespace

std::string db25_place(const adapter::Line& line) {
  return "DB-25 pin " + std::to_string(line.pin);
}

int check_adapter(const AdapterCheck& check, std::FILE* out, std::FILE* in) {
  platform::catch_stop_signals();
  Run run(check, out, in);
  int status = 0;
  std::string verdict;
  Ending ending;
  try {
    // Failed is handled inside the guard, where the outputs go back to rest and the verdict is
    // kept as an ordinary status 1. Stopped passes through to run_guarded, which reports it in
    // `ending`. Other standard exceptions that come out of the guard become the verdict below.
    ending = run_guarded([&] {
      try {
        return run();
      } catch (const Failed& f) {
        all_at_rest();
        verdict = f.line;
        return 1;
      }
    });
  } catch (const std::exception& e) {
    verdict = e.what();
    ending.status = 1;
  }
  platform::release_stop_signals();
  status = ending.status;
  if (ending.stopped) {
    said(check.program, "adapter check stopped; the outputs are at rest");
    // 130 is the shell's value for an end by SIGINT, 128 + 2. Another stop signal returns the
    // status that run_guarded set.
    return ending.stop.signal == SIGINT ? interrupted_status : status;
  }
  // A thrown verdict takes precedence; recorded failures supply one only when the run reached its
  // end.
  if (verdict.empty() && run.failures() > 0) verdict = run.first_failure();
  if (!verdict.empty()) {
    said(check.program, "adapter check failed: " + verdict);
    return 1;
  }
  said(check.program,
       "adapter check passed: the power line reads no supply and SDA in follows SDA out; the "
       "outputs are as right as the meter, LED or scope showed them");
  return 0;
}

}  // namespace k40
