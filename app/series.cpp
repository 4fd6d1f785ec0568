// The series: the list read and every row built before the first pager, then the loop over the
// pagers the technician connects, waiting on the adapter's power line, and the log rewritten
// whole through SafeWrite after each pager, so that a run killed at any moment leaves the log of
// every pager but the one under way.
#include "app/series.h"

#include <dirent.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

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
#include "app/cfgtext.h"
#include "app/csv.h"
#include "app/keys.h"
#include "console/platform.h"
#include "console/input_file.h"
#include "console/safe_write.h"
#include "console/stop.h"

namespace k40 {

namespace {

using batch_steps::say;
using textkeys::Bytes;

// The power line is read every 10 ms, and counts as settled once it has kept its level for half
// a second: a clip that bounces while it is put on is not yet a pager.
constexpr std::uint64_t power_poll_ns = 10'000'000;
constexpr std::uint64_t power_settled_ns = 500'000'000;

const char* const interrupt_waiting = "interrupted: stopping; no pager is being written";

// The log's columns around the list's own, and the header's record of the two inputs.
constexpr char column_time[] = "time";
constexpr char column_row[] = "row";
constexpr char column_result[] = "result";
constexpr char column_reason[] = "reason";
constexpr char column_sent[] = "sha256 sent";
constexpr char template_prefix[] = "template sha256:";
constexpr char list_prefix[] = "list sha256:";
constexpr char result_ok[] = "ok";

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

std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, size, data);
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : digest) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}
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
  std::string shown;   // "address.1.PN=1234567", its values given
  bool done = false;   // written and verified, in this run or one the log records
};

struct Series {
  std::vector<std::string> keys;
  std::vector<Row> rows;
  std::string header;               // the log's header line
  std::vector<std::string> logged;  // the log's lines after the header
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
    row.shown = textkeys::join(shown, ", ");
    s.rows.push_back(std::move(row));
  }
  return true;
}

std::vector<std::string> header_fields(const Series& s, const std::string& template_hash,
                                       const std::string& list_hash) {
  std::vector<std::string> h = {column_time, column_row};
  h.insert(h.end(), s.keys.begin(), s.keys.end());
  for (const char* c : {column_result, column_reason, column_sent}) h.emplace_back(c);
  h.push_back(template_prefix + template_hash);
  h.push_back(list_prefix + list_hash);
  return h;
}

// --resume: the rows the log records as verified are done; its lines are kept. False after a
// refusal was said.
bool take_log(const BatchOptions& o, const std::vector<std::string>& header, Series& s) {
  const Read log_read = read_capped(o.log, log_limit);
  const std::optional<std::string>& text = log_read.text;
  if (!text) {
    say(log_read.why + "; no pager was touched. Give the log of the series to resume");
    return false;
  }
  const csv::Parsed parsed = csv::parse(*text);
  if (!parsed.error.empty() || parsed.records.empty()) {
    say(o.log + (parsed.error.empty() ? " is empty" : " " + parsed.error) +
        "; no pager was touched. Give the log of the series to resume");
    return false;
  }
  const std::vector<std::string>& had = parsed.records.front().fields;
  auto names = [&](const std::string& prefix) {
    for (const std::string& f : had)
      if (f.rfind(prefix, 0) == 0) return f;
    return std::string();
  };
  const std::string& want_template = header[header.size() - 2];
  const std::string& want_list = header.back();
  if (names(template_prefix) != want_template || names(list_prefix) != want_list) {
    say(o.log + " records a series of another " +
        std::string(names(template_prefix) != want_template ? "template than " + o.write_each
                                                            : "list than " + o.units) +
        "; no pager was touched. Give the log of this series, or a new name for --log");
    return false;
  }
  if (had != header) {
    say(o.log + " has other columns than this series'; no pager was touched. Give the log of "
        "this series, or a new name for --log");
    return false;
  }
  const std::size_t result_at = s.keys.size() + 2;
  for (std::size_t r = 1; r < parsed.records.size(); ++r) {
    const std::vector<std::string>& f = parsed.records[r].fields;
    s.logged.push_back(csv::line(f));
    if (f.size() <= result_at || f[result_at] != result_ok) continue;
    const int n = std::atoi(f[1].c_str());
    if (n >= 1 && n <= static_cast<int>(s.rows.size()) && !s.rows[n - 1].done) {
      s.rows[n - 1].done = true;
      ++s.done;
    }
  }
  return true;
}

// The whole log, header and every line, through SafeWrite. False after the failure was said.
bool write_log(const BatchOptions& o, const Series& s) {
  std::string text = s.header;
  for (const std::string& l : s.logged) text += l;
  platform::SafeWrite f;
  if (!f.open(o.log) || std::fwrite(text.data(), 1, text.size(), f.stream()) != text.size() ||
      !f.commit(static_cast<off_t>(text.size()))) {
    say("cannot write the log " + o.log + ": " + f.why() +
        "; the series stops. Free the disk or give a log in a folder you may write");
    return false;
  }
  return true;
}

// ---- the loop ----

enum class Power { settled, interrupted, used_up };

// Waits until the power line has kept `high` for power_settled_ns, read every power_poll_ns.
// Ctrl-C ends the wait at once; a stop signal throws (console/stop.h). Waiting for a pager, the
// simulated bench may have none left.
Power wait_power(bool high, const BatchOptions& o) {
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

// One pager: the row's configuration written and read back as --write does, then logged.
bool one_pager(const BatchOptions& o, Row& row, Series& s, std::uint8_t speed) {
  textkeys::start_with(row.file);
  syncdelay = speed;
  conv_databufin();
  const batch_steps::Written w = batch_steps::write_configuration();
  const bool sent = w.result == "ok" || w.result == "fail";
  const Bytes file = sent ? textkeys::write_side() : Bytes();
  std::vector<std::string> line = {utc_now(), std::to_string(row.number)};
  line.insert(line.end(), row.cells.begin(), row.cells.end());
  line.push_back(w.result);
  line.push_back(w.reason);
  line.push_back(sent ? sha256_hex(file.data(), file.size()) : "");
  line.resize(line.size() + 2);  // under the header's record of the template and the list
  s.logged.push_back(csv::line(line));
  if (w.result == result_ok) {
    row.done = true;
    ++s.done;
  } else {
    ++s.failed;
  }
  reset_5001();  // the lines at rest, as --write leaves them
  return write_log(o, s);
}

int end_of_series(const Series& s, int status) {
  say("series: " + std::to_string(s.done) + " done, " + std::to_string(s.failed) + " failed, " +
      std::to_string(s.left()) + " left");
  if (status >= 0) return status;
  return s.left() == 0 ? batch_status::done : batch_status::pager_failed;
}

// ---- reading ----

constexpr int number_digits = 3;  // FOLDER/NNN.CFG
constexpr char saved_extension[] = ".CFG";

// The highest NNN of the folder's NNN.CFG files, letter case aside; 0 for none, -1 when the folder
// cannot be read.
int highest_number(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return -1;
  int highest = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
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

std::string numbered(const std::string& folder, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%0*d%s", number_digits, n, saved_extension);
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace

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
  if (fileexist(o.log.c_str()) == 1) {
    say(o.log + " exists; no pager was touched. Give a new name for --log");
    return batch_status::refused;
  }
  Series s;
  std::vector<std::string> header = {column_time, "pager", "file"};
  for (int a = 1; a <= 4; ++a) header.push_back("address." + std::to_string(a) + ".PN");
  for (const char* c : {column_result, column_reason, "sha256 read"}) header.emplace_back(c);
  s.header = csv::line(header);
  if (!write_log(o, s)) return batch_status::refused;
  const std::uint8_t speed = syncdelay;
  int connected = 0;
  auto summary = [&s](int status) {
    say("series: " + std::to_string(s.done) + " read, " + std::to_string(s.failed) + " failed");
    if (status >= 0) return status;
    return s.failed == 0 ? batch_status::done : batch_status::pager_failed;
  };
  for (;;) {
    batch_steps::on_interrupt(interrupt_waiting);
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
    batch_steps::Written w = batch_steps::read_configuration(o.accept);
    std::string file, hash;
    std::vector<std::string> pns(4);
    if (w.result == result_ok) {
      const std::uint8_t r = seq_build();
      int next = highest_number(o.read_each);
      if (next >= 0) next = std::max(next, number) + 1;
      file = next > 0 ? numbered(o.read_each, next) : "";
      if (r != encode::ok) {
        w = {batch_status::refused, "fail", "an address refused by the editor's checks"};
        file.clear();
      } else if (next <= 0 || next > 999 || fileexist(file.c_str()) == 1 ||
                 seq_save(file.c_str()) != 1) {
        w = {batch_status::refused, "fail",
             "cannot save " + (file.empty() ? o.read_each : file) + ": " +
                 platform::save_failure()};
        file.clear();
      } else {
        number = next;
        const Bytes saved = textkeys::write_side();
        hash = sha256_hex(saved.data(), saved.size());
        for (int a = 0; a < 4; ++a)
          pns[static_cast<std::size_t>(a)] =
              textkeys::value(textkeys::all()[static_cast<std::size_t>(
                  textkeys::find("address." + std::to_string(a + 1), field::pn))]);
        say("read and saved to " + file);
      }
      if (w.result != result_ok) say(w.reason);
    }
    std::vector<std::string> line = {utc_now(), std::to_string(connected), file};
    line.insert(line.end(), pns.begin(), pns.end());
    line.push_back(w.result);
    line.push_back(w.reason);
    line.push_back(hash);
    s.logged.push_back(csv::line(line));
    if (w.result == result_ok)
      ++s.done;
    else
      ++s.failed;
    reset_5001();
    if (!write_log(o, s)) return summary(batch_status::refused);
    if (batch_steps::interrupted_here()) return summary(batch_steps::interrupted_status);
    batch_steps::on_interrupt(interrupt_waiting);
    say("remove the pager");
    if (wait_power(false, o) == Power::interrupted) return summary(batch_steps::interrupted_status);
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
  const std::vector<std::string> header =
      header_fields(s, sha256_hex(*template_bytes), sha256_hex(*list));
  s.header = csv::line(header);
  if (o.resume) {
    if (!take_log(o, header, s)) return batch_status::refused;
  } else if (fileexist(o.log.c_str()) == 1) {
    say(o.log + " exists; no pager was touched. Add --resume to go on with its series, or give "
        "a new name for --log");
    return batch_status::refused;
  }
  if (!write_log(o, s)) return batch_status::refused;

  const int total = static_cast<int>(s.rows.size());
  for (Row& row : s.rows) {
    while (!row.done) {
      batch_steps::on_interrupt(interrupt_waiting);
      say("connect the pager for row " + std::to_string(row.number) + " of " +
          std::to_string(total) + (row.shown.empty() ? "" : " (" + row.shown + ")"));
      const Power connected = wait_power(true, o);
      if (connected == Power::interrupted) return end_of_series(s, batch_steps::interrupted_status);
      if (connected == Power::used_up) {
        say("the bench has no more pagers; the series ends");
        return end_of_series(s, -1);
      }
      if (!one_pager(o, row, s, speed)) return end_of_series(s, batch_status::refused);
      if (batch_steps::interrupted_here()) return end_of_series(s, batch_steps::interrupted_status);
      batch_steps::on_interrupt(interrupt_waiting);
      say("remove the pager");
      if (wait_power(false, o) == Power::interrupted)
        return end_of_series(s, batch_steps::interrupted_status);
    }
  }
  return end_of_series(s, -1);
}

}  // namespace k40
