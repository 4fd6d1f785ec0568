// The CSV reader and writer of the series.
#include "app/csv.h"

#include "app/utf8.h"

namespace csv {

// Index i and the line count advance together, and each pass of the outer loop reads one record.
// An error returns at once with the records read before it still in p.records, so a caller must
// look at error first.
Parsed parse(std::string_view text) {
  Parsed p;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    // A carriage return on its own is not an empty line: it goes on as a record with one empty
    // field and is refused below.
    if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      i += text[i] == '\r' ? 2 : 1;  // an empty line
      ++line;
      continue;
    }
    Record r;
    r.line = line;
    for (;;) {  // one field
      std::string f;
      if (i < text.size() && text[i] == '"') {
        // Kept because line moves on with each break inside the quotes, while the error should
        // name where the field opened.
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            p.error = "line " + std::to_string(opened) + ": a quoted field is not closed";
            return p;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              f += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // A CRLF inside quotes counts once, at its line feed, and both bytes stay in the field.
          if (text[i] == '\n') ++line;
          f += text[i++];
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          p.error = "line " + std::to_string(line) + ": text after a closing quote";
          return p;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          if (text[i] == '"') {
            p.error = "line " + std::to_string(line) +
                      ": a double quote inside a field that does not begin with one";
            return p;
          }
          f += text[i++];
        }
      }
      if (!utf8::valid(f)) {
        p.error = "line " + std::to_string(line) + ": a field that is not UTF-8 text";
        return p;
      }
      r.fields.push_back(std::move(f));
      // After a comma another field always follows, even at the end of the text: "a," gives "a"
      // and an empty field.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    if (i < text.size() && text[i] == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') {
        p.error = "line " + std::to_string(line) + ": a carriage return without a line feed";
        return p;
      }
      ++i;
    }
    if (i < text.size() && text[i] == '\n') {
      ++i;
      ++line;
    }
    p.records.push_back(std::move(r));
  }
  return p;
}

std::string field(const std::string& value) {
  const bool quoted = value.find_first_of(",\"\r\n") != std::string::npos ||
                      (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quoted) return value;
  std::string s = "\"";
  for (char c : value) s += c == '"' ? std::string("\"\"") : std::string(1, c);
  return s + "\"";
}

std::string guarded(const std::string& value) {
  // The ' is in the list so that unguarded can undo every case: 'a is written as ''a and comes
  // back as 'a.
  constexpr std::string_view formula_starts = "=+-@\t\r'";
  if (value.empty() || formula_starts.find(value.front()) == std::string_view::npos) return value;
  return "'" + value;
}

// Meant for fields that guarded wrote, since it takes the ' off without looking at what follows
// it.
std::string unguarded(const std::string& field) {
  return !field.empty() && field.front() == '\'' ? field.substr(1) : field;
}

std::string line(const std::vector<std::string>& fields) {
  std::string s;
  for (std::size_t i = 0; i < fields.size(); ++i) s += (i == 0 ? "" : ",") + field(fields[i]);
  return s + "\r\n";
}

// The guard goes on before the quoting, so =a,b becomes "'=a,b" with the ' inside the quotes,
// where parse hands it back as part of the value.
std::string guarded_line(const std::vector<std::string>& fields) {
  std::vector<std::string> guarded;
  guarded.reserve(fields.size());
  for (const std::string& f : fields) guarded.push_back(csv::guarded(f));
  return line(guarded);
}

}  // namespace csv
