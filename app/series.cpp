// The series: the list read and every row built before the first pager, then the loop over the
// pagers the technician connects, waiting on the adapter's power line, and the log rewritten
// whole through SafeWrite after each pager, so that a run killed at any moment leaves the log of
// every pager but the one under way. The log is held locked for the whole run (console/
// locked_file.h): a second series on it is refused at its start.
#include "app/series.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/cfgtext.h"
#include "app/csv.h"
#include "app/keys.h"
#include "app/serieslog.h"
#include "app/stop.h"
#include "console/command_line.h"
#include "console/input_file.h"
#include "console/locked_file.h"
#include "console/platform.h"
#include "console/safe_write.h"
#include "console/stop.h"

namespace k40 {

namespace {

using batch_steps::say;
using textkeys::Bytes;

// The power line is read every 10 ms, and counts as settled once it has kept its level for half
// a second: a clip that bounces while it is put on is not yet a pager.
constexpr std::uint64_t power_poll_ns = 10'000'000;
// With readings exactly 10 ms apart this takes 51 of them in a row: the first only starts the
// count, the one 500 ms later ends it.
constexpr std::uint64_t power_settled_ns = 500'000'000;

const char* const interrupt_waiting = "interrupted: stopping; no pager is being written";
const char* const interrupt_reading =
    "interrupted: stopping once this pager has been read, saved and logged";

using serieslog::result_ok;

// The most the list and the log of --resume may hold (the manual pages say so): some 100,000
// rows of a few keys each. A longer file is refused before any of it is taken.
constexpr std::size_t list_limit = 16 * 1024 * 1024;
constexpr std::size_t log_limit = 16 * 1024 * 1024;

// An input file as every input is read (console/input_file.h): at most `limit` bytes, a longer
// file refused, or with Beyond::ignored read as its first `limit` bytes.
struct Read {
  std::optional<std::string> text;
  std::string why;  // the refusal, when there is no text
};
Read read_capped(const std::string& name, std::size_t limit,
                platform::Beyond beyond = platform::Beyond::refused) {
  platform::Input in = platform::read_input(name, limit, beyond);
  if (!in.error.empty()) return {std::nullopt, in.error};
  return {std::move(in.text), {}};
}

// For use after read_whole gave nothing: read_refusal is asked again for its reason, and the
// general words stand in where it has none because the file did not open.
std::string why_unreadable(const std::string& name) {
  const std::string why = platform::read_refusal(name);
  return !why.empty() ? why : "cannot read " + name;
}

using k40::sha256_hex;
std::string sha256_hex(const std::string& s) {
  return sha256_hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

struct Row {
  int number = 0;  // among the rows, from 1
  int line = 0;    // of the list
  std::vector<std::string> cells;
  Bytes file;          // the configuration this row writes, as the encoder built it
  std::string sent;    // SHA-256 of the configuration a write of the row sends
  std::string shown;   // "address.1.PN=1234567", its values given
  bool done = false;   // written and verified, in this run or one the log records
};

struct Series {
  std::vector<std::string> keys;
  std::vector<Row> rows;
  std::string header;               // the log's header line
  std::vector<std::string> logged;  // the log's lines after the header
  platform::LockedFile log;         // held from the start of the run to its end
  // When writing, `done` counts rows, those taken from a resumed log included, while `failed`
  // counts attempts of this run: a row that fails twice and then succeeds adds 2 to `failed` and 1
  // to `done`.
  int done = 0, failed = 0;

  int left() const { return static_cast<int>(rows.size()) - done; }
};

// ---- before the first pager ----

// The list's rows built on the template, each by set's rules; false after a refusal was said.
bool build_rows(const BatchOptions& o, const Bytes& base, const std::string& list, Series& s) {
  const csv::Parsed parsed = csv::parse(list);
  if (!parsed.error.empty()) {
    say(o.units + " " + parsed.error + "; no pager was touched. Write it as CSV (RFC 4180)");
    return false;
  }
  if (parsed.records.empty()) {
    say(o.units + " is empty; no pager was touched. Give a header of keys and a row per pager");
    return false;
  }
  const csv::Record& head = parsed.records.front();
  for (const std::string& key : head.fields) {
    const textkeys::Key* k = textkeys::named(key);
    if (k == nullptr) {
      say(o.units + " line " + std::to_string(head.line) + ": no key " + textkeys::given(key) +
          "; no pager was touched. Name the keys as k40eedi-cfg show does (address.1.PN)");
      return false;
    }
    const std::string name = textkeys::dotted(*k);
    for (const std::string& seen : s.keys)
      if (seen == name) {
        say(o.units + " line " + std::to_string(head.line) + ": the key " + name +
            " is given twice; no pager was touched. Give each key one column");
        return false;
      }
    s.keys.push_back(name);
  }
  if (parsed.records.size() == 1) {
    say(o.units + " has no rows; no pager was touched. Give a row of values per pager");
    return false;
  }
  // The addresses the list sets, for the test that no two rows give one (addresses kept from the
  // template, such as a brigade's shared group addresses, are not compared).
  struct Given {
    std::string pn, key;
    int row, line;
  };
  std::vector<Given> given;
  for (std::size_t r = 1; r < parsed.records.size(); ++r) {
    const csv::Record& rec = parsed.records[r];
    const std::string at = o.units + " line " + std::to_string(rec.line);
    if (rec.fields.size() != s.keys.size()) {
      say(at + ": " + std::to_string(rec.fields.size()) + " values for " +
          std::to_string(s.keys.size()) + " keys; no pager was touched. Give one value per key");
      return false;
    }
    Row row;
    row.number = static_cast<int>(r);
    row.line = rec.line;
    row.cells = rec.fields;
    std::vector<std::string> assignments, wheres, shown;
    for (std::size_t c = 0; c < s.keys.size(); ++c) {
      if (rec.fields[c].empty()) continue;  // the template's value stays
      assignments.push_back(s.keys[c] + "=" + rec.fields[c]);
      wheres.push_back(at);
      shown.push_back(s.keys[c] + "=" + rec.fields[c]);
    }
    const cfgtext::Built built = cfgtext::with_changes(base, o.write_each, assignments, wheres);
    if (!built.ok) {
      say(built.error + "; no pager was touched. Correct the row and start again");
      return false;
    }
    for (const std::string& note : built.notes) say("note: " + note);
    row.file = built.file;
    // What a write sends: the row's configuration decoded and built again, as the write does.
    textkeys::start_with(row.file);
    conv_databufin();
    seq_build();
    const Bytes sent = textkeys::write_side();
    row.sent = sha256_hex(sent.data(), sent.size());
    // The log holds every value sent: a cell left empty is logged as the template's value.
    for (std::size_t c = 0; c < s.keys.size(); ++c)
      if (row.cells[c].empty()) row.cells[c] = textkeys::value(*textkeys::named(s.keys[c]));
    row.shown = textkeys::join(shown, ", ");
    for (std::size_t c = 0; c < s.keys.size(); ++c)
      for (int a = 0; a < 4; ++a)
        if (!rec.fields[c].empty() && s.keys[c] == "address." + std::to_string(a + 1) + ".PN")
          given.push_back({std::string(address[a].pn, strnlen(address[a].pn, 7)), s.keys[c],
                           row.number, row.line});
    s.rows.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < given.size(); ++i)
    for (std::size_t j = i + 1; j < given.size(); ++j)
      if (given[i].pn == given[j].pn && given[i].row != given[j].row) {
        say(o.units + " lines " + std::to_string(given[i].line) + " and " +
            std::to_string(given[j].line) + ": rows " + std::to_string(given[i].row) + " and " +
            std::to_string(given[j].row) + " give the same address " + given[i].pn + " (" +
            given[i].key + ", " + given[j].key +
            "); no pager was touched. Give each pager addresses of its own");
        return false;
      }
  return true;
}

// Another series holds the log: the pager work is not to be had now.
int log_in_use(const BatchOptions& o) {
  say(o.log + " is in use by another series; no pager was touched. Wait until it ends, or give "
      "another name for --log");
  return batch_status::pager_failed;
}

// The log, at the start of a run that makes it: made only where no file has its name. A log that
// exists is refused, as in use (status 1) while another series holds it. -1 to go on, else the
// exit status after the refusal was said.
int make_log(const BatchOptions& o, Series& s, const char* exists_advice) {
  if (fileexist(o.log.c_str()) != 1) {
    if (s.log.save(o.log, s.header)) return -1;
    if (s.log.error() != EEXIST) {
      say("cannot write the log " + o.log + ": " + s.log.why() +
          "; no pager was touched. Give a log in a folder you may write");
      return batch_status::refused;
    }
  }
  if (s.log.open(o.log) == platform::LockedFile::Opened::in_use) return log_in_use(o);
  s.log.close();
  say(o.log + " exists; no pager was touched. " + exists_advice);
  return batch_status::refused;
}

// --resume: the log locked, then read strictly; the rows it records as verified are done and its
// lines are kept. -1 to go on, else the exit status after the refusal was said.
int take_log(const BatchOptions& o, const serieslog::Inputs& inputs, Series& s) {
  switch (s.log.open(o.log)) {
    case platform::LockedFile::Opened::held:
      break;
    case platform::LockedFile::Opened::in_use:
      return log_in_use(o);
    default:
      say(why_unreadable(o.log) + "; no pager was touched. Give the log of the series to resume");
      return batch_status::refused;
  }
  const Read log_read = read_capped(o.log, log_limit);
  const std::optional<std::string>& text = log_read.text;
  if (!text) {
    say(log_read.why + "; no pager was touched. Give the log of the series to resume");
    return batch_status::refused;
  }
  std::vector<serieslog::Row> rows;
  for (const Row& r : s.rows) rows.push_back({r.cells, r.sent});
  const serieslog::Taken taken = serieslog::read(*text, s.keys, inputs, rows);
  if (!taken.other_setting.empty()) {
    say(o.log + " records a series run with " + taken.other_setting +
        "; no pager was touched. Resume it as it ran, or give a new name for --log");
    return batch_status::refused;
  }
  if (taken.other_template || taken.other_list) {
    say(o.log + " records a series of another " +
        (taken.other_template ? "template than " + o.write_each : "list than " + o.units) +
        "; no pager was touched. Give the log of this series, or a new name for --log");
    return batch_status::refused;
  }
  if (!taken.error.empty()) {
    say(o.log + " " + taken.error + "; no pager was touched. Give the log of this series as it "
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

// The whole log, header and every line, in place of the one held. False after the failure was said.
bool write_log(const BatchOptions& o, Series& s) {
  std::string text = s.header;
  for (const std::string& l : s.logged) text += l;
  if (!s.log.save(o.log, text)) {
    say("cannot write the log " + o.log + ": " + s.log.why() +
        "; the series stops. Free the disk or give a log in a folder you may write");
    return false;
  }
  return true;
}

// ---- the loop ----

enum class Power { settled, interrupted, used_up };

// Waits until the power line has kept `high` for power_settled_ns, read every power_poll_ns.
// Ctrl-C ends the wait at once; a stop signal throws (console/stop.h). No line changes here, so a
// job-control stop is taken here at once, and one held back during the transfer before. Waiting
// for a pager, the simulated bench may have none left.
Power wait_power(bool high, const BatchOptions& o) {
  const platform::KeyWait stops_let_through;
  platform::Clock& clock = platform::clock();
  bool counting = false;
  std::uint64_t since = 0;
  for (;;) {
    platform::check_stop();
    if (batch_steps::interrupted_here()) return Power::interrupted;
    const bool level = power_detect() == 1;
    const std::uint64_t t = clock.now();
    if (level == high) {
      if (!counting) {
        counting = true;
        since = t;
      }
      if (t - since >= power_settled_ns) return Power::settled;
    } else {
      counting = false;
      if (high && o.pagers_used_up != nullptr && o.pagers_used_up()) return Power::used_up;
    }
    clock.wait_until(t + power_poll_ns);
  }
}

// What the series says when a stop signal ends it: the pager under way, if any, logged as
// stopped. The lines go to rest first; the caller then lets the stop go on to its exit status.
std::string stopped_reason(const platform::Stopped& stop) {
  return "stopped by signal " + std::to_string(stop.signal) + " during the pager; it may hold "
         "part of the configuration";
}

// One pager: the row's configuration written and read back as --write does, then logged. Status
// -1 to go on, else the series' exit status after its failure was said.
int one_pager(const BatchOptions& o, Row& row, Series& s, std::uint8_t speed) {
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
  auto logged = [&](const batch_steps::Written& w) {
    if (o.pager_written != nullptr)
      if (const std::string e = o.pager_written(); !e.empty()) {
        say(e + "; the series stops");
        log_entry(serieslog::result_fail, e);
        return false;
      }
    log_entry(w.result, w.reason);
    return true;
  };
  batch_steps::Written w;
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
    w = batch_steps::write_configuration();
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
    say("this pager already holds row " + std::to_string(holds->number) +
        (holds->shown.empty() ? "" : " (" + holds->shown + ")") + "; remove it");
  }
  if (!logged(w)) {
    write_log(o, s);
    return batch_status::refused;
  }
  // Without a backup no pager is written: the folder will not take the next one's either.
  if (w.result == serieslog::result_no_backup) {
    write_log(o, s);
    say("the series stops: no backup can be kept");
    return batch_status::refused;
  }
  return write_log(o, s) ? -1 : batch_status::refused;
}

// A status of 0 or more is final; -1 lets the rows decide. If the bench runs out with four of five
// rows done, one is left and the result is pager_failed. Failed attempts do not count against a
// series whose rows were all done in the end.
int end_of_series(const Series& s, int status) {
  say("series: " + std::to_string(s.done) + " done, " + std::to_string(s.failed) + " failed, " +
      std::to_string(s.left()) + " left");
  if (status >= 0) return status;
  return s.left() == 0 ? batch_status::done : batch_status::pager_failed;
}

// ---- reading ----

constexpr int number_digits = 3;  // FOLDER/NNN.CFG
constexpr int number_max = 999;
constexpr char saved_extension[] = ".CFG";

// The highest NNN of the folder's NNN.CFG files, letter case aside; 0 for none, -1 when the folder
// cannot be read.
int highest_number(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return -1;
  int highest = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // The name must be three digits and the extension, seven characters in all: "012.cfg" counts
    // as 12, while "12.CFG" and "1000.CFG" are passed over.
    if (name.size() != number_digits + 4) continue;
    if (name.substr(0, number_digits).find_first_not_of("0123456789") != std::string::npos) continue;
    std::string ext = name.substr(number_digits);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext != saved_extension) continue;
    highest = std::max(highest, std::atoi(name.substr(0, number_digits).c_str()));
  }
  ::closedir(d);
  return highest;
}

// 7 gives "007.CFG". The folder's name must not be empty, as its last character is looked at, and
// the caller keeps n to at most 999, which three digits can hold.
std::string numbered(const std::string& folder, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%0*d%s", number_digits, n, saved_extension);
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string folder_full(const std::string& folder) {
  return folder + " is full: it holds " + numbered(folder, number_max) +
         ", the last number; the series stops. Give another folder for the next pagers";
}

// The configuration read saved under the next free number from `after` on, made only where no
// file has the name: a number another program takes meanwhile is passed over. The name saved,
// or empty with `why` set.
std::string save_numbered(const std::string& folder, int after, std::string& why) {
  for (int n = after + 1; n <= number_max; ++n) {
    const std::string file = numbered(folder, n);
    if (fileexist(file.c_str()) == 1) continue;
    file_save_only_new();
    if (seq_save(file.c_str()) == 1) return file;
    if (!file_save_lost_name()) {
      why = "cannot save " + file + ": " + platform::save_failure();
      return {};
    }
  }
  why = folder_full(folder);
  return {};
}

}  // namespace

// Both main functions hand this to the batch command as its `series`. Reading takes precedence if
// both folders and templates are set.
int series_command(const BatchOptions& o) {
  return !o.read_each.empty() ? read_each_command(o) : write_each_command(o);
}

int read_each_command(const BatchOptions& o) {
  int number = highest_number(o.read_each);
  if (number < 0) {
    say("cannot read the folder " + o.read_each +
        "; no pager was touched. Give a folder for the pagers' files");
    return batch_status::refused;
  }
  if (number >= number_max) {
    say(o.read_each + " is full: it holds " + numbered(o.read_each, number_max) +
        ", the last number; no pager was touched. Give another folder");
    return batch_status::refused;
  }
  if (const std::string why = platform::save_refusal(numbered(o.read_each, number + 1));
      !why.empty()) {
    say(why + "; no pager was touched. Give a folder for the pagers' files that you may write");
    return batch_status::refused;
  }
  Series s;
  std::vector<std::string> header = {"time", "pager", "file"};
  for (int a = 1; a <= 4; ++a) header.push_back("address." + std::to_string(a) + ".PN");
  for (const char* c : {"result", "reason", "sha256 read", "before sha256", "before addresses"})
    header.emplace_back(c);
  s.header = csv::guarded_line(header);
  if (const int status = make_log(o, s, "Give a new name for --log"); status >= 0) return status;
  const std::uint8_t speed = syncdelay;
  int connected = 0;
  auto summary = [&s](int status) {
    say("series: " + std::to_string(s.done) + " read, " + std::to_string(s.failed) + " failed");
    if (status >= 0) return status;
    return s.failed == 0 ? batch_status::done : batch_status::pager_failed;
  };
  bool reading = false;  // a pager is being read: a stop logs it
  try {
    for (;;) {
      batch_steps::on_interrupt(interrupt_waiting);
      if (std::max(number, highest_number(o.read_each)) >= number_max) {
        say(folder_full(o.read_each));
        return summary(batch_status::refused);
      }
      say("connect the next pager (" + std::to_string(s.done) + " read so far)");
      const Power p = wait_power(true, o);
      if (p == Power::interrupted) return summary(batch_steps::interrupted_status);
      if (p == Power::used_up) {
        say("the bench has no more pagers; the series ends");
        return summary(-1);
      }
      ++connected;
      textkeys::start_with(Bytes(layout::file_size, 0));
      syncdelay = speed;
      reading = true;
      batch_steps::Written w = batch_steps::read_configuration(o.accept, interrupt_reading);
      reading = false;
      std::string file, hash;
      std::vector<std::string> pns(4);
      std::string unsaved;  // why a pager read could not be saved: the series stops
      if (w.result == result_ok) {
        std::string why;
        if (seq_build() != encode::ok) {
          w.status = batch_status::refused;
          w.result = "fail";
          w.reason = "an address refused by the editor's checks";
        } else if (file = save_numbered(o.read_each, std::max(number, highest_number(o.read_each)), why);
                   file.empty()) {
          w.status = batch_status::refused;
          w.result = "fail";
          w.reason = why;
          unsaved = why == folder_full(o.read_each)
                        ? why
                        : why + "; the series stops. Free the disk or give a folder you may write";
        } else {
          number = std::atoi(file.substr(file.size() - number_digits - 4, number_digits).c_str());
          const Bytes saved = textkeys::write_side();
          hash = sha256_hex(saved.data(), saved.size());
          for (int a = 0; a < 4; ++a)
            pns[static_cast<std::size_t>(a)] =
                textkeys::value(textkeys::all()[static_cast<std::size_t>(
                    textkeys::find("address." + std::to_string(a + 1), field::pn))]);
          say("read and saved to " + file);
        }
        if (w.result != result_ok && unsaved.empty()) say(w.reason);
      }
      std::vector<std::string> line = {utc_now(), std::to_string(connected), file};
      line.insert(line.end(), pns.begin(), pns.end());
      line.push_back(w.result);
      line.push_back(w.reason);
      line.push_back(hash);
      line.push_back(w.held_sha256);
      line.push_back(w.held_addresses);
      s.logged.push_back(csv::guarded_line(line));
      if (w.result == result_ok)
        ++s.done;
      else
        ++s.failed;
      reset_5001();
      if (!write_log(o, s)) return summary(batch_status::refused);
      if (!unsaved.empty()) {
        say(unsaved);
        return summary(batch_status::refused);
      }
      if (batch_steps::interrupted_here()) return summary(batch_steps::interrupted_status);
      batch_steps::on_interrupt(interrupt_waiting);
      say("remove the pager");
      if (wait_power(false, o) == Power::interrupted) return summary(batch_steps::interrupted_status);
    }
  } catch (const platform::Stopped& stop) {
    adapter_rest();
    if (reading) {
      std::vector<std::string> line = {utc_now(), std::to_string(connected), "", "", "", "", "",
                                       serieslog::result_stopped, stopped_reason(stop), "", "",
                                       ""};
      s.logged.push_back(csv::guarded_line(line));
      ++s.failed;
    }
    write_log(o, s);
    summary(-1);
    throw;
  }
}

int write_each_command(const BatchOptions& o) {
  // The template as the editor's load reads it, its first 370 bytes: what it holds after them
  // is neither loaded nor hashed.
  const Read template_read =
      read_capped(o.write_each, static_cast<std::size_t>(layout::file_size), platform::Beyond::ignored);
  const std::optional<std::string>& template_bytes = template_read.text;
  if (const int status = batch_steps::load_checked(o.write_each, o.accept); status >= 0)
    return status;
  if (!template_bytes) {
    say(template_read.why + "; no pager was touched");
    return batch_status::refused;
  }
  const std::uint8_t speed = syncdelay;
  const Bytes base = textkeys::read_side();
  const Read list_read = read_capped(o.units, list_limit);
  const std::optional<std::string>& list = list_read.text;
  if (!list) {
    say(list_read.why + "; no pager was touched. Give the list of the series");
    return batch_status::refused;
  }
  Series s;
  if (!build_rows(o, base, *list, s)) return batch_status::refused;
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
    if (const int status = take_log(o, inputs, s); status >= 0) return status;
    if (!write_log(o, s)) return batch_status::refused;
  } else if (const int status = make_log(o, s, "Add --resume to go on with its series, or give a "
                                               "new name for --log");
             status >= 0) {
    return status;
  }

  const int total = static_cast<int>(s.rows.size());
  try {
    for (Row& row : s.rows) {
      while (!row.done) {
        batch_steps::on_interrupt(interrupt_waiting);
        say("connect the pager for row " + std::to_string(row.number) + " of " +
            std::to_string(total) + (row.shown.empty() ? "" : " (" + row.shown + ")"));
        const Power connected = wait_power(true, o);
        if (connected == Power::interrupted)
          return end_of_series(s, batch_steps::interrupted_status);
        if (connected == Power::used_up) {
          say("the bench has no more pagers; the series ends");
          return end_of_series(s, -1);
        }
        if (const int status = one_pager(o, row, s, speed); status >= 0)
          return end_of_series(s, status);
        if (batch_steps::interrupted_here())
          return end_of_series(s, batch_steps::interrupted_status);
        batch_steps::on_interrupt(interrupt_waiting);
        say("remove the pager");
        if (wait_power(false, o) == Power::interrupted)
          return end_of_series(s, batch_steps::interrupted_status);
      }
    }
  } catch (const platform::Stopped&) {
    adapter_rest();
    write_log(o, s);
    end_of_series(s, -1);
    throw;
  }
  return end_of_series(s, -1);
}

}  // namespace k40
