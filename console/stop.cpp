// The stop requests and the crash handler. What a signal handler touches is a
// volatile std::sig_atomic_t; everything else runs in the program's own flow.
#include "console/stop.h"

#include <signal.h>

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t hangup_or_term = 0;  // SIGTERM or SIGHUP, the later one
volatile std::sig_atomic_t interrupt = 0;       // SIGINT
volatile std::sig_atomic_t ctrl_c = 0;
volatile std::sig_atomic_t input_end = 0;
volatile std::sig_atomic_t thrown = 0;

void (*crash_rest)() = nullptr;
void (*crash_restore)() = nullptr;

constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void on_stop_signal(int sig) {
  if (sig == SIGINT)
    interrupt = 1;
  else
    hangup_or_term = sig;
}

void on_crash(int sig) {
  static volatile std::sig_atomic_t once = 0;
  if (once == 0) {
    once = 1;
    thrown = 1;  // the checks must not throw out of a signal handler
    if (crash_rest != nullptr) crash_rest();
    if (crash_restore != nullptr) crash_restore();
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Without SA_RESTART, so that a wait in poll or a sleep returns at the signal.
void handle(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

[[noreturn]] void stop(int sig, StopCause cause) {
  thrown = 1;
  throw Stopped{sig, cause};
}

}  // namespace

void catch_stop_signals() {
  for (int sig : stop_signals) handle(sig, on_stop_signal);
}

void release_stop_signals() {
  for (int sig : stop_signals) handle(sig, SIG_DFL);
}

void note_ctrl_c() { ctrl_c = 1; }
void note_input_end() { input_end = 1; }

void check_stop() {
  if (thrown != 0) return;
  if (const int sig = hangup_or_term; sig != 0) stop(sig, StopCause::signal);
  if (input_end != 0) stop(SIGHUP, StopCause::input_ended);
}

void check_stop_at_key_wait() {
  check_stop();
  if (thrown != 0) return;
  if (interrupt != 0) stop(SIGINT, StopCause::signal);
  if (ctrl_c != 0) stop(SIGINT, StopCause::ctrl_c);
}

bool stopping() { return thrown != 0; }

bool stop_asked() { return thrown == 0 && (hangup_or_term != 0 || input_end != 0); }

void catch_crash_signals() {
  for (int sig : crash_signals) handle(sig, on_crash);
}

void on_crash_rest(void (*rest)()) { crash_rest = rest; }
void on_crash_restore(void (*restore)()) { crash_restore = restore; }

void reset_stop() {
  hangup_or_term = 0;
  interrupt = 0;
  ctrl_c = 0;
  input_end = 0;
  thrown = 0;
}

}  // namespace platform
