// The log of a series written with --write-each: its columns, the words of its result column, the
// lines it is written in, and the strict reading of --resume. A column or a result word is added
// in its table in app/serieslog.cpp, and the writer and the reader both follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace k40::serieslog {

// The result words the series writes.
inline constexpr char result_ok[] = "ok";
inline constexpr char result_fail[] = "fail";
inline constexpr char result_no_power[] = "no power";
inline constexpr char result_refused[] = "refused";
inline constexpr char result_stopped[] = "stopped";  // a stop signal came during the pager
// What the pager held could not be kept as a backup (app/backup.h), so nothing was written.
inline constexpr char result_no_backup[] = "no backup";
// The pager already held what a verified row sent, so it was not written again.
inline constexpr char result_skipped[] = "skipped";

// What the header records of the inputs, after the columns.
struct Inputs {
  std::string template_sha256, list_sha256;
  // The program and its version, the Program speed and the port the series runs with: a resume
  // takes the same.
  std::string program = {}, speed = {}, port = {};
};

// One line of the log.
struct Entry {
  std::string time;  // ISO 8601, UTC, to the second
  int row = 0;       // from 1
  std::vector<std::string> cells;  // the row's values, as the list gives them
  std::string result, reason;
  std::string sent;  // SHA-256 of the configuration sent, in hex; empty when none was
  // What the pager held before the write, as its backup kept it: the SHA-256 of the 370 bytes and
  // its four addresses, separated by spaces; empty when nothing was kept (--no-backup, no power).
  std::string before_sha256, before_addresses;
};

// Whether a line of `result` carries the SHA-256 of the configuration sent.
bool carries_sent(const std::string& result);

// The header's fields and the text of its line; the text of a line. Each field that a spreadsheet
// would take for a formula is written with a ' before it (csv::guarded).
std::vector<std::string> header_fields(const std::vector<std::string>& keys, const Inputs& inputs);
std::string header_line(const std::vector<std::string>& keys, const Inputs& inputs);
std::string line(const Entry& entry);

// A row of the list as this run has built it.
struct Row {
  std::vector<std::string> cells;
  std::string sent;  // SHA-256 of the configuration the row sends
};

// What --resume takes from a log.
struct Taken {
  std::string error;               // "line N: what" (or a sentence about the header); empty if taken
  bool other_template = false;     // the header records another template, or another list
  bool other_list = false;
  // The run's setting that differs from the one the header records, in words ("speed Low 5, not
  // Speed 3"); empty when none does.
  std::string other_setting = {};
  std::vector<std::string> lines;  // the lines after the header, as written again
  std::vector<bool> done;          // per row: an ok line records it
};

// The log's text read strictly: a header of this series' columns and inputs, then lines of as
// many fields, each naming a row of `rows` in plain decimal, with that row's values, a result word
// the series writes and, where the word carries one, the SHA-256 of the configuration that row
// sends (else nothing).
Taken read(std::string_view text, const std::vector<std::string>& keys, const Inputs& inputs,
           const std::vector<Row>& rows);

}  // namespace k40::serieslog
