// CSV as RFC 4180 has it, for the series' list and log: fields separated by commas, records by
// CRLF or LF, a field in double quotes holding commas, line breaks and doubled quotes. Read
// whole into memory; the text must be UTF-8 (a byte-order mark at its start is skipped).
//
// Hand-written: Debian has no C++ CSV library, and libcsv (C) is not packaged for it either; the
// grammar is a dozen lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace csv {

struct Record {
  int line = 0;  // the line of the text on which the record begins, from 1
  std::vector<std::string> fields;
};

struct Parsed {
  std::vector<Record> records;
  std::string error;  // "line N: what"; empty when the text was read
};

// The records of `text`. A final line break ends the last record and makes none; a line that is
// empty makes none either, so that a list may end in blank lines.
Parsed parse(std::string_view text);

// A field as the log writes it: in double quotes when it holds a comma, a quote, a line break
// or a leading or trailing space, with quotes doubled.
std::string field(const std::string& value);
// A value for a file that a spreadsheet opens: one that begins with = + - @, a tab, a carriage
// return or ' gets a ' before it, so that it is shown as text and never run as a formula; and the
// value back from such a field, exactly one leading ' taken off.
std::string guarded(const std::string& value);
std::string unguarded(const std::string& field);
// Fields joined by commas, ended with CRLF.
std::string line(const std::vector<std::string>& fields);
// The same with every field guarded: a line of a log.
std::string guarded_line(const std::vector<std::string>& fields);

}  // namespace csv
