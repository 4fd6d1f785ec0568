// The parts of a series that its two loops share (app/series_write.cpp, app/series_read.cpp):
// the inputs read within their limits, the list's rows, the log held for the run, and the pagers
// that the technician connects and removes, all on the run context of the series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/backup.h"
#include "app/batch_steps.h"
#include "app/keys.h"
#include "app/serieslog.h"
#include "console/input_file.h"
#include "console/locked_file.h"
#include "console/stop.h"

namespace k40::series {

using textkeys::Bytes;

inline constexpr char interrupt_waiting[] = "interrupted: stopping; no pager is being written";

// ---- the inputs (app/series_list.cpp) ----

// The most the list and the log of --resume may hold (the manual pages say so): some 100,000
// rows of a few keys each. A longer file is refused before any of it is taken.
inline constexpr std::size_t list_limit = 16 * 1024 * 1024;
inline constexpr std::size_t log_limit = 16 * 1024 * 1024;

// An input file as every input is read (console/input_file.h): at most `limit` bytes, a longer
// file refused, or with Beyond::ignored read as its first `limit` bytes.
struct Read {
  std::optional<std::string> text;
  std::string why;  // the refusal, when there is no text
};
Read read_capped(const std::string& name, std::size_t limit,
                 platform::Beyond beyond = platform::Beyond::refused);
std::string why_unreadable(const std::string& name);
using k40::sha256_hex;
std::string sha256_hex(const std::string& s);

struct Row {
  int number = 0;  // among the rows, from 1
  int line = 0;    // of the list
  std::vector<std::string> cells;
  Bytes file;         // the configuration this row writes, as the encoder built it
  std::string sent;   // SHA-256 of the configuration a write of the row sends
  std::string shown;  // "address.1.PN=1234567", its values given
  bool done = false;  // written and verified, in this run or one the log records
};

struct Series {
  std::vector<std::string> keys;
  std::vector<Row> rows;
  std::string header;               // the log's header line
  std::vector<std::string> logged;  // the log's lines after the header
  platform::LockedFile log;         // held from the start of the run to its end
  int done = 0, failed = 0;

  int left() const { return static_cast<int>(rows.size()) - done; }
};

// The list's rows built on the template, each by set's rules; false after a refusal was said.
bool build_rows(Run& run, const Bytes& base, const std::string& list, Series& s);

// ---- the log (app/series_logfile.cpp) ----

// The log, at the start of a run that makes it: made only where no file has its name. A log that
// exists is refused, as in use (status 1) while another series holds it. -1 to go on, else the
// exit status after the refusal was said.
int make_log(Run& run, Series& s, const char* exists_advice);
// --resume: the log locked, then read strictly; the rows it records as verified are done and its
// lines are kept. -1 to go on, else the exit status after the refusal was said.
int take_log(Run& run, const serieslog::Inputs& inputs, Series& s);
// The whole log, header and every line, in place of the one held. False after the failure was said.
bool write_log(Run& run, Series& s);

// ---- the pagers (app/series_power.cpp) ----

enum class Power { settled, interrupted, used_up };
// Waits until the power line has kept `high` for half a second. Ctrl-C ends the wait at once; a
// stop signal throws (console/stop.h). Waiting for a pager, the simulated bench may have none left.
Power wait_power(Run& run, bool high);
// What the series logs for the pager under way when a stop signal ends it.
std::string stopped_reason(const platform::Stopped& stop);
// The time of a log line: ISO 8601, UTC, to the second.
std::string utc_now();

}  // namespace k40::series
