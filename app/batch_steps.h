// The batch commands and the steps they share with the series (app/series.h), each on the run
// context of its run (app/run_context.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/run_context.h"

namespace k40 {

// The commands; each returns its exit status (batch_status, or interrupted_status).
int write_command(Run& run);    // --write FILE (app/batch_write.cpp)
int read_command(Run& run);     // --read FILE (app/batch_read.cpp)
int verify_command(Run& run);   // --verify FILE (app/batch_verify.cpp)
int restore_command(Run& run);  // --restore BACKUP (app/batch_restore.cpp)

// What a write or a read of the configuration did, as the series logs it.
struct Written {
  int status;  // batch_status, as --write ends
  // one of the series log's result words (app/serieslog.h): ok, fail, no power; refused for an
  // address refusal, no backup when what the pager held could not be kept (nothing was written)
  std::string result;
  std::string reason;  // the line --write ends with
  // A read's pager as it was read, before the checks: the SHA-256 of its 370 bytes and its four
  // addresses, separated by spaces (app/backup.h); empty when nothing was read.
  std::string held_sha256 = {}, held_addresses = {};
};

// The configuration written and read back, as --write does it, with its progress and its line.
Written write_configuration(Run& run);
// The pager read into the configuration with the checks of --read (its refusals unless
// `accept`), its progress and, for a pager that is not taken, its line; result "ok" when taken.
// SIGINT during the read is told `interrupt`.
Written read_configuration(Run& run, bool accept, const char* interrupt);

// Data into the configuration (app/batch_load.cpp). The file as F4 takes it, with --write's
// checks and refusals; -1 to go on, else the exit status.
int load_checked(Run& run, const std::string& file, bool accept);
// Data read or loaded: the checks of F2 and F4, the decoding, and the folder test of F1 and F3.
// `whose` names the data in the messages; data that fail are refused with `status` unless
// `accept` takes them as corrected. -1 to go on, else the status.
int take_read_side(Run& run, const std::string& whose, bool accept, int status,
                   const char* nothing);
// What the checks of data read or loaded found, as the editor's question says it.
std::string check_text(std::uint8_t found);

// The lines of a transfer's outcomes that several commands end with (app/batch_outcomes.cpp).
// An editor message without its leading blank and its question.
std::string message_text(std::uint8_t commsg);
int no_power(Run& run);
// What the pager held could not be kept, so the write stopped before anything was written.
Written not_kept(Run& run);
// An address the build refuses (a refusal of seq_build); `outcome` says what was left undone.
int refused_address(Run& run, std::uint8_t refusal, const char* outcome);

}  // namespace k40
