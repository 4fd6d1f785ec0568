// The record-and-replay engine of batched routines (port_batched in console/console.h), for any
// back end. A batched routine runs twice: a recording run, in which the back end drives no line
// and every read of the status register is answered 0, then the second run, in which the reads
// have their answers. Both runs must do the same: the same line changes, the same waits, the
// reads at the same places. A routine that an input steers does otherwise the second time, and
// the batch throws std::logic_error: a back end that answers all reads of a batch at once (an
// FT232H sends the recorded routine and gets its answers back in a few transfers) could not run
// it. The simulated adapter runs every batch this way too, so that every test of the drivers
// checks the contract, not only the FT232H's.
//
// The drivers mark where a transfer may not end (port_nocut and port_cutok in
// console/console.h): a back end that sends a recorded routine in parts cuts it only where the
// adapter may be left waiting for the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/latch.h"
#include "console/platform.h"

namespace platform {

enum class BatchRun : std::uint8_t { none, recording, second };

// Which run of a batch is under way; none outside a batch.
BatchRun batch_run();

// One thing a batched routine did, as its two runs compare it.
struct BatchAct {
  enum class Kind : std::uint8_t { write, read, wait, nocut, cutok };
  Kind kind;
  std::uint16_t reg = 0;  // write, read
  std::uint8_t value = 0;  // write
  std::uint64_t ns = 0;    // wait: its length
  friend bool operator==(const BatchAct&, const BatchAct&) = default;
};
// "write 0x378 0x3f", "wait 26817 ns", ...
std::string describe(const BatchAct& act);

// What the port layer and the delays tell the engine; nothing outside a batch.
void batch_note_write(std::uint16_t reg, std::uint8_t value);
void batch_note_read(std::uint16_t reg);
void batch_note_wait(std::uint64_t ns);
void batch_note_nocut();
void batch_note_cutok();
// False from a driver's port_nocut to its port_cutok.
bool batch_cut_allowed();

// The back end's part in a batch.
class BatchSide {
 public:
  virtual ~BatchSide() = default;
  // In the recording run, where the drivers allow a cut again (port_cutok): a place where a
  // transfer may end. A back end takes the places after its line changes and waits itself,
  // where batch_cut_allowed().
  virtual void cut_point() {}
  // Between the two runs. False when the second run must not happen (the adapter went away):
  // the batch then ends where the recording run left the pace of the delays and the latch;
  // else they are put back where the batch began.
  virtual bool recorded() { return true; }
  // After the second run, which did what the first did.
  virtual void replayed() {}
};

// Runs `routine(context)` twice on `port`, as the top of this file says. The recording run is
// timed by `recording_clock` when it is given (a virtual clock, so that it takes no time), else
// by the installed clock; stops asked for meanwhile wait for the second run. Between the runs
// (BatchSide::recorded) the pace of the delays and `port`'s latch are put back as they were.
// Inside a batch, the routine just runs.
void run_batch(LatchedPort& port, BatchSide& side, void (*routine)(void*), void* context,
               Clock* recording_clock);

}  // namespace platform
