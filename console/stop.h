// Stopping the program from outside: SIGTERM, SIGHUP and SIGINT, Ctrl-C typed at the keyboard,
// and the end of the terminal's input.
//
// A signal handler only records its signal; the program acts on it at the next check. SIGTERM,
// SIGHUP and the end of the input are checked before every port write and every wait of a delay,
// which they end, so they cut a transfer short at once. SIGINT and Ctrl-C are checked only
// where the program waits for a key, so they never cut a transfer short. A check that finds a
// stop throws platform::Stopped, and does so only once: from then on every check lets the program
// through, so that the adapter's lines can be brought to rest on the way out.
#pragma once

#include <cstdint>

namespace platform {

enum class StopCause { signal, ctrl_c, input_ended };

struct Stopped {
  int signal;  // the signal; SIGINT for Ctrl-C and SIGHUP for the input's end, whose way out they take
  StopCause cause;
};

// Handlers of SIGTERM, SIGHUP and SIGINT that record the signal, and the default actions back.
void catch_stop_signals();
void release_stop_signals();

void note_ctrl_c();     // Ctrl-C was typed: a stop at the next key wait
void note_input_end();  // the terminal's input has ended: a stop at once, as by SIGHUP

void check_stop();              // SIGTERM, SIGHUP or the input's end throws Stopped
void check_stop_at_key_wait();  // so do SIGINT and Ctrl-C
bool stopping();                // Stopped has been thrown
bool stop_asked();              // check_stop would throw: a flag read, for a wait's spin

// On a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) the handler calls `rest` (the adapter's
// lines) and then `restore` (the terminal), each as far as it can and once, before the signal's
// default action ends the process. Either may be null.
void catch_crash_signals();
void on_crash_rest(void (*rest)());
void on_crash_restore(void (*restore)());

// Nothing recorded, nothing thrown: the state at program start. Tests call it between cases.
void reset_stop();

}  // namespace platform
