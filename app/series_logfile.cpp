// The series' log on disk: made at the start of a run or, on --resume, taken from the run it
// goes on from, held locked for the whole run (console/locked_file.h) so that a second series on
// it is refused at its start, and rewritten whole through SafeWrite after each pager, so that a
// run killed at any moment leaves the log of every pager but the one under way.
#include <cerrno>
#include <string>
#include <vector>

#include "40VK/file.h"
#include "app/series_parts.h"

namespace k40::series {

namespace {

// Another series holds the log: the pager work is not to be had now.
int log_in_use(Run& run) {
  const BatchOptions& o = run.options;
  run.say(o.log +
          " is in use by another series; no pager was touched. Wait until it ends, or give "
          "another name for --log");
  return batch_status::pager_failed;
}

}  // namespace

int make_log(Run& run, Series& s, const char* exists_advice) {
  const BatchOptions& o = run.options;
  if (fileexist(o.log.c_str()) != 1) {
    if (s.log.save(o.log, s.header)) return -1;
    if (s.log.error() != EEXIST) {
      run.say("cannot write the log " + o.log + ": " + s.log.why() +
              "; no pager was touched. Give a log in a folder you may write");
      return batch_status::refused;
    }
  }
  if (s.log.open(o.log) == platform::LockedFile::Opened::in_use) return log_in_use(run);
  s.log.close();
  run.say(o.log + " exists; no pager was touched. " + exists_advice);
  return batch_status::refused;
}

int take_log(Run& run, const serieslog::Inputs& inputs, Series& s) {
  const BatchOptions& o = run.options;
  switch (s.log.open(o.log)) {
    case platform::LockedFile::Opened::held: break;
    case platform::LockedFile::Opened::in_use: return log_in_use(run);
    default:
      run.say(why_unreadable(o.log) +
              "; no pager was touched. Give the log of the series to resume");
      return batch_status::refused;
  }
  const Read log_read = read_capped(o.log, log_limit);
  const std::optional<std::string>& text = log_read.text;
  if (!text) {
    run.say(log_read.why + "; no pager was touched. Give the log of the series to resume");
    return batch_status::refused;
  }
  std::vector<serieslog::Row> rows;
  for (const Row& r : s.rows) rows.push_back({r.cells, r.sent});
  const serieslog::Taken taken = serieslog::read(*text, s.keys, inputs, rows);
  if (!taken.other_setting.empty()) {
    run.say(o.log + " records a series run with " + taken.other_setting +
            "; no pager was touched. Resume it as it ran, or give a new name for --log");
    return batch_status::refused;
  }
  if (taken.other_template || taken.other_list) {
    run.say(o.log + " records a series of another " +
            (taken.other_template ? "template than " + o.write_each : "list than " + o.units) +
            "; no pager was touched. Give the log of this series, or a new name for --log");
    return batch_status::refused;
  }
  if (!taken.error.empty()) {
    run.say(o.log + " " + taken.error +
            "; no pager was touched. Give the log of this series as it "
            "wrote it, or a new name for --log");
    return batch_status::refused;
  }
  s.logged = taken.lines;
  for (std::size_t r = 0; r < s.rows.size(); ++r)
    if (taken.done[r]) {
      s.rows[r].done = true;
      ++s.done;
    }
  return -1;
}

bool write_log(Run& run, Series& s) {
  const BatchOptions& o = run.options;
  std::string text = s.header;
  for (const std::string& l : s.logged) text += l;
  if (!s.log.save(o.log, text)) {
    run.say("cannot write the log " + o.log + ": " + s.log.why() +
            "; the series stops. Free the disk or give a log in a folder you may write");
    return false;
  }
  return true;
}

}  // namespace k40::series
