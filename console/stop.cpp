// The stop requests and the crash handler. What a signal handler touches is a
// volatile std::sig_atomic_t; everything else runs in the program's own flow.
#include "console/stop.h"

#include <signal.h>

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t hangup_or_term = 0;  // a stop signal but SIGINT, the latest one
volatile std::sig_atomic_t interrupt = 0;       // SIGINT
volatile std::sig_atomic_t ctrl_c = 0;
volatile std::sig_atomic_t input_end = 0;
volatile std::sig_atomic_t thrown = 0;
int stops_held = 0;  // StopsHeld alive

volatile std::sig_atomic_t suspend_asked = 0;  // SIGTSTP came while it was held back

void (*interrupt_told)() = nullptr;  // tell_interrupt's callback
bool told = false;                   // it has been called
bool suspend_held = false;           // job-control stops are held back outside key waits
int key_waits = 0;                   // KeyWait objects alive
struct sigaction suspend_action {};  // SIGTSTP's action before ours: the front end's or SIG_DFL

void (*crash_rest)() = nullptr;
void (*crash_restore)() = nullptr;

constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
// The terminal's stops of a program in the background; SIGTSTP is caught instead (below).
constexpr int tty_stop_signals[] = {SIGTTIN, SIGTTOU};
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

void on_suspend(int) { suspend_asked = 1; }
// A SIGCONT that comes while a stop is held back cancels it, as it would have continued the
// process had the stop been taken at once.
void on_continue(int) { suspend_asked = 0; }
struct sigaction continue_action {};  // SIGCONT's action before ours

// SIGTSTP is recorded by a handler, not blocked, while it is held back: ncurses sets it to be
// ignored for the length of every screen update, which would discard a blocked one, and puts back
// whatever action it found. SIGTTIN and SIGTTOU are blocked, so that a program in the background
// writes its progress and reads nothing instead of stopping.
void hold_suspend() {
  struct sigaction sa {};
  sa.sa_handler = on_suspend;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // nothing waits for it: a held stop need not end a wait early
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = on_continue;
  sigaction(SIGCONT, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : tty_stop_signals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

// The action before ours back, and a SIGTSTP that was held back handed to it: the front end's
// handler suspends the terminal as well, the default action stops the process.
void let_suspend() {
  sigaction(SIGTSTP, &suspend_action, nullptr);
  sigaction(SIGCONT, &continue_action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : tty_stop_signals) sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  if (suspend_asked != 0) {
    suspend_asked = 0;
    std::raise(SIGTSTP);
  }
}

[[noreturn]] void stop(int sig, StopCause cause) {
  thrown = 1;
  throw Stopped{sig, cause};
}

}  // namespace

void catch_stop_signals() {
  for (int sig : stop_signals) handle(sig, on_stop_signal);
  if (suspend_held) return;
  sigaction(SIGTSTP, nullptr, &suspend_action);
  sigaction(SIGCONT, nullptr, &continue_action);
  suspend_held = true;
  if (key_waits == 0) hold_suspend();
}

void release_stop_signals() {
  for (int sig : stop_signals) handle(sig, SIG_DFL);
  if (!suspend_held) return;
  suspend_held = false;
  if (key_waits == 0) let_suspend();
}

void ignore_broken_pipe() { handle(SIGPIPE, SIG_IGN); }

KeyWait::KeyWait() {
  if (key_waits++ == 0 && suspend_held) let_suspend();
}

KeyWait::~KeyWait() {
  if (--key_waits == 0 && suspend_held) hold_suspend();
}

void tell_interrupt(void (*told_by)()) {
  interrupt_told = told_by;
  told = false;
}

bool interrupted() { return interrupt != 0; }

void note_ctrl_c() { ctrl_c = 1; }
void note_input_end() { input_end = 1; }

StopsHeld::StopsHeld() { ++stops_held; }
StopsHeld::~StopsHeld() { --stops_held; }

void check_stop() {
  if (thrown != 0 || stops_held != 0) return;
  if (const int sig = hangup_or_term; sig != 0) stop(sig, StopCause::signal);
  if (input_end != 0) stop(SIGHUP, StopCause::input_ended);
  if (interrupt != 0 && interrupt_told != nullptr && !told) {
    told = true;
    interrupt_told();
  }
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
  interrupt_told = nullptr;
  told = false;
  suspend_asked = 0;
}

}  // namespace platform
