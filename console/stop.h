// Stopping the program from outside: the stop signals (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM and SIGINT), Ctrl-C typed at the keyboard, and the end of the terminal's input.
//
// A signal handler only records its signal; the program acts on it at the next check. The stop
// signals but SIGINT, and the end of the input, are checked before every port write and every wait
// of a delay, which they end, so they cut a transfer short at once. SIGINT and Ctrl-C are
// checked only where the program waits for a key, so they never cut a transfer short; a program
// that waits for no key (a batch command) asks to be told of SIGINT at the next check instead
// (tell_interrupt) and ends once its transfer has. A check that finds a stop throws
// platform::Stopped, and does so only once: from then on every check lets the program through,
// so that the adapter's lines can be brought to rest on the way out.
//
// While the stop signals are caught, a job-control stop is held back except during a key wait: a
// stop in the middle of a programming pulse would leave mhz_enable high for as long as the program
// stays stopped. SIGTSTP that came during a transfer takes effect at the next key wait (or wait of
// a series for its next pager), or when the signals are released, unless a SIGCONT came after it
// and cancelled it; SIGTTIN and SIGTTOU are blocked, so that a program in the background
// writes its progress instead of stopping (and a read of the terminal there fails).
#pragma once

#include <cstdint>

namespace platform {

enum class StopCause { signal, ctrl_c, input_ended };

struct Stopped {
  int signal;  // the signal; SIGINT for Ctrl-C and SIGHUP for the input's end, whose way out they take
  StopCause cause;
};

// Handlers of the stop signals that record the signal, with the job-control stops held back; and
// the default actions back, with a SIGTSTP held back taking effect.
void catch_stop_signals();
void release_stop_signals();

// A closed output (a pipe whose reader has gone) makes a write fail instead of ending the
// program, so that a transfer is never cut short by where its progress goes.
void ignore_broken_pipe();

// Lets the job-control stops through for the length of a key wait, or any other wait where no line
// changes (a series waiting for the next pager), and takes a stop held back until then.
class KeyWait {
 public:
  KeyWait();
  ~KeyWait();
  KeyWait(const KeyWait&) = delete;
  KeyWait& operator=(const KeyWait&) = delete;
};

// For a program that waits for no key: `told` is called once, from the first check after SIGINT
// (so from the program's own flow, never from the handler); interrupted() then says it came.
// Null turns it off.
void tell_interrupt(void (*told)());
bool interrupted();

void note_ctrl_c();     // Ctrl-C was typed: a stop at the next key wait
void note_input_end();  // the terminal's input has ended: a stop at once, as by SIGHUP

void check_stop();              // a stop signal but SIGINT, or the input's end, throws Stopped
void check_stop_at_key_wait();  // so do SIGINT and Ctrl-C
bool stopping();                // Stopped has been thrown
bool stop_asked();              // check_stop would throw: a flag read, for a wait's spin

// On a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) the handler calls `rest` (the adapter's
// lines) and then `restore` (the terminal), each as far as it can and once, before the signal's
// default action ends the process. Either may be null.
void catch_crash_signals();
void on_crash_rest(void (*rest)());
void on_crash_restore(void (*restore)());

// While one lives, the checks let the program through and a stop waits: a back end that runs a
// routine again to replay what its device already did takes the stop where the device stopped.
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
};

// Nothing recorded, nothing thrown: the state at program start. Tests call it between cases.
void reset_stop();

}  // namespace platform
