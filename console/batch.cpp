// The record-and-replay engine of batched routines (console/batch.h).
#include "console/batch.h"

#include <cstdio>
#include <stdexcept>

#include "console/console.h"
#include "console/stop.h"

namespace platform {

namespace {

BatchRun run = BatchRun::none;
bool cut_held = false;
BatchSide* side = nullptr;
// What the recording run did, and how far the second run has matched it.
std::vector<BatchAct> recorded_acts;
// Index into recorded_acts of the act the second run must do next.
std::size_t matched = 0;

// In the recording run the act is kept; in the second it must be the next one kept.
void note(const BatchAct& act) {
  if (run == BatchRun::recording) {
    recorded_acts.push_back(act);
    return;
  }
  if (run != BatchRun::second) return;
  // The size test guards the index and catches a second run that does more than was recorded. One
  // that stops early passes here and is caught at the end of run_batch.
  if (matched >= recorded_acts.size() || !(recorded_acts[matched] == act))
    throw std::logic_error(
        "a batched routine ran otherwise the second time: act " + std::to_string(matched + 1) +
        " was " + (matched < recorded_acts.size() ? describe(recorded_acts[matched]) : "its end") +
        " and is now " + describe(act) + "; an input steered it");
  ++matched;
}

void cut_point() {
  if (run == BatchRun::recording && side != nullptr) side->cut_point();
}

}  // namespace

BatchRun batch_run() { return run; }

std::string describe(const BatchAct& act) {
  char s[64];
  switch (act.kind) {
    case BatchAct::Kind::write:
      std::snprintf(s, sizeof s, "write 0x%03x 0x%02x", act.reg, act.value);
      break;
    case BatchAct::Kind::read: std::snprintf(s, sizeof s, "read 0x%03x", act.reg); break;
    case BatchAct::Kind::wait:
      std::snprintf(s, sizeof s, "wait %llu ns", static_cast<unsigned long long>(act.ns));
      break;
    case BatchAct::Kind::nocut: return "no cut from here";
    case BatchAct::Kind::cutok: return "cut allowed again";
  }
  return s;
}

void batch_note_write(std::uint16_t reg, std::uint8_t value) {
  note({BatchAct::Kind::write, reg, value, 0});
}

void batch_note_read(std::uint16_t reg) { note({BatchAct::Kind::read, reg, 0, 0}); }

void batch_note_wait(std::uint64_t ns) { note({BatchAct::Kind::wait, 0, 0, ns}); }

void batch_note_nocut() {
  note({BatchAct::Kind::nocut, 0, 0, 0});
  cut_held = true;
}

void batch_note_cutok() {
  note({BatchAct::Kind::cutok, 0, 0, 0});
  // Cleared before cut_point(), so that a back end asking batch_cut_allowed() from its callback
  // gets true.
  cut_held = false;
  cut_point();
}

bool batch_cut_allowed() { return !cut_held; }

void run_batch(LatchedPort& port, BatchSide& batch_side, void (*routine)(void*), void* context,
               Clock* recording_clock) {
  // A nested batch runs its routine once, its acts noted as part of the outer batch; its own side
  // and clock go unused.
  if (run != BatchRun::none) {
    routine(context);
    return;
  }
  const PaceState pace = pace_state();
  const std::uint8_t data = port.data, control = port.control;
  // Restores the clock and the engine's state on every way out, including a throw from the routine
  // or from note().
  struct Back {
    Clock* installed = nullptr;
    ~Back() {
      if (installed != nullptr) use_clock(installed);
      run = BatchRun::none;
      cut_held = false;
      side = nullptr;
    }
  } back;
  side = &batch_side;
  recorded_acts.clear();
  cut_held = false;
  run = BatchRun::recording;
  if (recording_clock != nullptr) back.installed = use_clock(recording_clock);
  {
    const StopsHeld held;
    routine(context);
  }
  // The earlier clock returns before recorded() and the second run, so neither is timed by the
  // recording clock. Clearing the pointer keeps the destructor from installing it again.
  if (back.installed != nullptr) {
    use_clock(back.installed);
    back.installed = nullptr;
  }
  // With no run under way, note() ignores whatever recorded() does through the port or the delays.
  // Clearing cut_held lets the second run start with cuts allowed even if the routine ended inside
  // a nocut.
  run = BatchRun::none;
  cut_held = false;
  if (!batch_side.recorded()) return;
  set_pace_state(pace);
  port.data = data;
  port.control = control;
  matched = 0;
  run = BatchRun::second;
  routine(context);
  // Catches a second run that was too short: with 5 acts recorded and 3 repeated, each of the 3
  // matched in note(), and only this count shows the difference.
  if (matched != recorded_acts.size())
    throw std::logic_error("a batched routine ran otherwise the second time: it ended after " +
                           std::to_string(matched) + " acts instead of " +
                           std::to_string(recorded_acts.size()) + "; an input steered it");
  run = BatchRun::none;
  batch_side.replayed();
}

}  // namespace platform
