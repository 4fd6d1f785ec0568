// --write-each: the template and the list taken and every row built before the first pager, then
// row after row a pager connected, written and read back as --write does, logged and removed.
#include <cstring>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/series.h"
#include "app/series_parts.h"
#include "app/stop.h"
#include "console/platform.h"

namespace k40 {

using namespace series;

namespace {

using serieslog::result_ok;

// One pager: the row's configuration written and read back as --write does, then logged. Status
// -1 to go on, else the series' exit status after its failure was said.
int one_pager(Run& run, Row& row, Series& s, std::uint8_t speed) {
  const BatchOptions& o = run.options;
  textkeys::start_with(row.file);
  syncdelay = speed;
  conv_databufin();
  serieslog::Entry entry;
  entry.row = row.number;
  entry.cells = row.cells;
  auto log_entry = [&](const std::string& result, const std::string& reason) {
    entry.time = utc_now();
    entry.result = result;
    entry.reason = reason;
    entry.sent = serieslog::carries_sent(result) ? row.sent : "";
    s.logged.push_back(serieslog::line(entry));
    if (result == result_ok) {
      row.done = true;
      ++s.done;
    } else if (result != serieslog::result_skipped) {
      ++s.failed;
    }
  };
  // A simulated pager is stored before the log records what it holds.
  auto logged = [&](const Written& w) {
    if (o.pager_written != nullptr)
      if (const std::string e = o.pager_written(); !e.empty()) {
        run.say(e + "; the series stops");
        log_entry(serieslog::result_fail, e);
        return false;
      }
    log_entry(w.result, w.reason);
    return true;
  };
  Written w;
  bool written = false;
  // What the pager held, as the write's backup kept it, identifies the pager in the log.
  auto* keeper = dynamic_cast<FolderKeeper*>(platform::backup_keeper());
  const int kept_before = keeper != nullptr ? keeper->kept() : 0;
  auto note_before = [&] {
    if (keeper == nullptr || keeper->kept() == kept_before) return;
    entry.before_sha256 = keeper->last_sha256();
    entry.before_addresses = keeper->last_addresses();
  };
  // A pager that holds what a verified row sent is not written again: a unit already programmed,
  // or, on --resume, one the log records.
  const Row* holds = nullptr;
  if (keeper != nullptr)
    keeper->set_held_test([&s, &holds](const std::string& sha256) {
      for (const Row& r : s.rows)
        if (r.done && r.sent == sha256) holds = &r;
      return holds != nullptr;
    });
  struct NoTest {
    FolderKeeper* k;
    ~NoTest() {
      if (k != nullptr) k->set_held_test(nullptr);
    }
  } no_test{keeper};
  try {
    w = write_configuration(run);
    note_before();
    written = true;
    reset_5001();  // the lines at rest, as --write leaves them
  } catch (const platform::Stopped& stop) {
    // The caller writes the log once the lines are at rest.
    adapter_rest();
    note_before();
    if (written)
      logged(w);
    else
      log_entry(serieslog::result_stopped, stopped_reason(stop));
    throw;
  }
  if (w.result == serieslog::result_skipped && holds != nullptr) {
    w.reason = "the pager already holds row " + std::to_string(holds->number);
    run.say("this pager already holds row " + std::to_string(holds->number) +
            (holds->shown.empty() ? "" : " (" + holds->shown + ")") + "; remove it");
  }
  if (!logged(w)) {
    write_log(run, s);
    return batch_status::refused;
  }
  // Without a backup no pager is written: the folder will not take the next one's either.
  if (w.result == serieslog::result_no_backup) {
    write_log(run, s);
    run.say("the series stops: no backup can be kept");
    return batch_status::refused;
  }
  return write_log(run, s) ? -1 : batch_status::refused;
}

int end_of_series(Run& run, const Series& s, int status) {
  run.say("series: " + std::to_string(s.done) + " done, " + std::to_string(s.failed) + " failed, " +
          std::to_string(s.left()) + " left");
  if (status >= 0) return status;
  return s.left() == 0 ? batch_status::done : batch_status::pager_failed;
}

}  // namespace

int write_each_command(Run& run) {
  const BatchOptions& o = run.options;
  // The template as the editor's load reads it, its first 370 bytes: what it holds after them
  // is neither loaded nor hashed.
  const Read template_read = read_capped(o.write_each, static_cast<std::size_t>(layout::file_size),
                                         platform::Beyond::ignored);
  const std::optional<std::string>& template_bytes = template_read.text;
  if (const int status = load_checked(run, o.write_each, o.accept); status >= 0) return status;
  if (!template_bytes) {
    run.say(template_read.why + "; no pager was touched");
    return batch_status::refused;
  }
  const std::uint8_t speed = syncdelay;
  const Bytes base = textkeys::read_side();
  const Read list_read = read_capped(o.units, list_limit);
  const std::optional<std::string>& list = list_read.text;
  if (!list) {
    run.say(list_read.why + "; no pager was touched. Give the list of the series");
    return batch_status::refused;
  }
  Series s;
  if (!build_rows(run, base, *list, s)) return batch_status::refused;
  // The speed of the command line, taken before the rows were built (each build starts from the
  // editor's defaults).
  const std::string speed_name(text_syncdelay[speed],
                               strnlen(text_syncdelay[speed], sizeof text_syncdelay[0]));
  const serieslog::Inputs inputs{sha256_hex(*template_bytes), sha256_hex(*list),
                                 platform::version_text(platform::program_name()),
                                 speed_name.substr(0, speed_name.find_last_not_of(' ') + 1),
                                 o.port_name};
  s.header = serieslog::header_line(s.keys, inputs);
  if (o.resume) {
    if (const int status = take_log(run, inputs, s); status >= 0) return status;
    if (!write_log(run, s)) return batch_status::refused;
  } else if (const int status = make_log(run, s,
                                         "Add --resume to go on with its series, or give a "
                                         "new name for --log");
             status >= 0) {
    return status;
  }

  const int total = static_cast<int>(s.rows.size());
  try {
    for (Row& row : s.rows) {
      while (!row.done) {
        run.on_interrupt(interrupt_waiting);
        run.say("connect the pager for row " + std::to_string(row.number) + " of " +
                std::to_string(total) + (row.shown.empty() ? "" : " (" + row.shown + ")"));
        const Power connected = wait_power(run, true);
        if (connected == Power::interrupted) return end_of_series(run, s, interrupted_status);
        if (connected == Power::used_up) {
          run.say("the bench has no more pagers; the series ends");
          return end_of_series(run, s, -1);
        }
        if (const int status = one_pager(run, row, s, speed); status >= 0)
          return end_of_series(run, s, status);
        if (run.interrupted_here()) return end_of_series(run, s, interrupted_status);
        run.on_interrupt(interrupt_waiting);
        run.say("remove the pager");
        if (wait_power(run, false) == Power::interrupted)
          return end_of_series(run, s, interrupted_status);
      }
    }
  } catch (const platform::Stopped&) {
    adapter_rest();
    write_log(run, s);
    end_of_series(run, s, -1);
    throw;
  }
  return end_of_series(run, s, -1);
}

}  // namespace k40
