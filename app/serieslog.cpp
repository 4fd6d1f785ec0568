// The log of --write-each, written and read by the same two tables: its columns and its result
// words. --resume believes nothing of a line it did not check: a forged, cut or hand-edited line
// refuses the resume with its line number instead of leaving a row out.
#include "app/serieslog.h"

#include <cstddef>

#include "app/csv.h"

namespace k40::serieslog {

namespace {

// The columns of a line, in order, around the list's own cells between `before_cells` and
// `after_cells`; a column of `text` null is the row number.
struct Column {
  const char* name;
  std::string Entry::*text;
};
const Column before_cells[] = {{"time", &Entry::time}, {"row", nullptr}};
const Column after_cells[] = {{"result", &Entry::result},
                               {"reason", &Entry::reason},
                               {"sha256 sent", &Entry::sent},
                               {"before sha256", &Entry::before_sha256},
                               {"before addresses", &Entry::before_addresses}};

// The header's record of the inputs, after the columns: a prefix and its value. The lines leave
// these columns empty.
struct Record {
  const char* prefix;
  std::string Inputs::*value;
};
const Record records[] = {{"template sha256:", &Inputs::template_sha256},
                          {"list sha256:", &Inputs::list_sha256},
                          {"program:", &Inputs::program},
                          {"speed:", &Inputs::speed},
                          {"port:", &Inputs::port}};

// The result words, and whether a line of the word carries the SHA-256 of what was sent.
struct Result {
  const char* word;
  bool sent;
};
const Result results[] = {{result_ok, true},
                          {result_fail, true},
                          {result_no_power, false},
                          {result_refused, false},
                          {result_stopped, false},
                          {result_no_backup, false},
                          {result_skipped, false}};

constexpr std::size_t sha256_hex_digits = 64;
constexpr char time_form[] = "0000-00-00T00:00:00Z";  // 0 for a digit
constexpr std::size_t row_digits_max = 9;             // more is no row of a list held in memory

const Result* result_of(const std::string& word) {
  for (const Result& r : results)
    if (word == r.word) return &r;
  return nullptr;
}

std::string result_words() {
  std::string s;
  for (const Result& r : results) s += std::string(s.empty() ? "" : ", ") + r.word;
  return s;
}

std::vector<std::string> fields_of(const Entry& e) {
  std::vector<std::string> f;
  for (const Column& c : before_cells) f.push_back(c.text != nullptr ? e.*c.text : std::to_string(e.row));
  f.insert(f.end(), e.cells.begin(), e.cells.end());
  for (const Column& c : after_cells) f.push_back(e.*c.text);
  f.resize(f.size() + std::size(records));
  return f;
}

bool has_time_form(const std::string& s) {
  if (s.size() != sizeof time_form - 1) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (time_form[i] == '0' ? s[i] < '0' || s[i] > '9' : s[i] != time_form[i]) return false;
  return true;
}

bool is_lower_hex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Four addresses of seven digits, separated by single spaces.
bool has_addresses_form(const std::string& s) {
  constexpr std::size_t digits = 7, count = 4;
  if (s.size() != count * (digits + 1) - 1) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i % (digits + 1) == digits ? s[i] != ' ' : s[i] < '0' || s[i] > '9') return false;
  return true;
}

// The row a field names: plain decimal, no sign, space or leading zero, within 1..rows; 0 else.
std::size_t row_number(const std::string& s, std::size_t rows) {
  if (s.empty() || s.size() > row_digits_max || s[0] == '0') return 0;
  std::size_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n <= rows ? n : 0;
}

// The entry a line's fields make, checked against the rows; the reason it is refused else.
std::string take_line(const std::vector<std::string>& f, std::size_t cells,
                      const std::vector<Row>& rows, Entry& e) {
  std::size_t at = 0;
  for (const Column& c : before_cells) {
    const std::string& v = f[at++];
    if (c.text != nullptr) {
      e.*c.text = v;
      continue;
    }
    e.row = static_cast<int>(row_number(v, rows.size()));
    if (e.row == 0)
      return "the row \"" + v + "\" is not a row of the list (1 to " + std::to_string(rows.size()) +
             " in plain digits)";
  }
  e.cells.assign(f.begin() + static_cast<std::ptrdiff_t>(at),
                 f.begin() + static_cast<std::ptrdiff_t>(at + cells));
  at += cells;
  for (const Column& c : after_cells) e.*c.text = f[at++];
  for (std::size_t r = 0; r < std::size(records); ++r)
    if (!f[at++].empty()) return std::string("a value under the header's ") + records[r].prefix;

  if (!has_time_form(e.time)) return "the time \"" + e.time + "\" is not as the series writes it";
  const Row& row = rows[static_cast<std::size_t>(e.row) - 1];
  const std::string which = "row " + std::to_string(e.row);
  if (e.cells != row.cells) return "the values are not those of " + which + " of the list";
  const Result* result = result_of(e.result);
  if (result == nullptr)
    return "the result \"" + e.result + "\" is not one the series writes (" + result_words() + ")";
  if (result->sent) {
    if (e.sent.size() != sha256_hex_digits || !is_lower_hex(e.sent) || e.sent != row.sent)
      return "sha256 sent is not the SHA-256 of the configuration " + which + " sends";
  } else if (!e.sent.empty()) {
    return "sha256 sent is given on a line of result \"" + e.result + "\"";
  }
  if (!e.before_sha256.empty() &&
      (e.before_sha256.size() != sha256_hex_digits || !is_lower_hex(e.before_sha256)))
    return "before sha256 is not a SHA-256 as the series writes it";
  if (e.before_sha256.empty() != e.before_addresses.empty() ||
      (!e.before_addresses.empty() && !has_addresses_form(e.before_addresses)))
    return "before addresses are not the four addresses of a backup as the series writes them";
  return {};
}

}  // namespace

bool carries_sent(const std::string& result) {
  const Result* r = result_of(result);
  return r != nullptr && r->sent;
}

std::vector<std::string> header_fields(const std::vector<std::string>& keys, const Inputs& inputs) {
  std::vector<std::string> h;
  for (const Column& c : before_cells) h.emplace_back(c.name);
  h.insert(h.end(), keys.begin(), keys.end());
  for (const Column& c : after_cells) h.emplace_back(c.name);
  for (const Record& r : records) h.push_back(r.prefix + inputs.*r.value);
  return h;
}

std::string header_line(const std::vector<std::string>& keys, const Inputs& inputs) {
  return csv::guarded_line(header_fields(keys, inputs));
}

std::string line(const Entry& entry) { return csv::guarded_line(fields_of(entry)); }

Taken read(std::string_view text, const std::vector<std::string>& keys, const Inputs& inputs,
           const std::vector<Row>& rows) {
  Taken t;
  const csv::Parsed parsed = csv::parse(text);
  if (!parsed.error.empty()) {
    t.error = parsed.error;
    return t;
  }
  if (parsed.records.empty()) {
    t.error = "is empty";
    return t;
  }
  auto unguarded = [](const std::vector<std::string>& fields) {
    std::vector<std::string> f;
    f.reserve(fields.size());
    for (const std::string& s : fields) f.push_back(csv::unguarded(s));
    return f;
  };
  const std::vector<std::string> had = unguarded(parsed.records.front().fields);
  const std::vector<std::string> want = header_fields(keys, inputs);
  for (const Record& r : records) {
    const std::string& wanted = want[want.size() - std::size(records) + (&r - records)];
    bool same = false;
    for (const std::string& f : had) same = same || f == wanted;
    const bool input = r.value == &Inputs::template_sha256 || r.value == &Inputs::list_sha256;
    if (!same && !input) {
      // A setting of the run: named with both values, where the header records one.
      const std::string prefix = r.prefix;
      for (const std::string& f : had)
        if (f.rfind(prefix, 0) == 0) {
          t.other_setting = prefix.substr(0, prefix.size() - 1) + " " + f.substr(prefix.size()) +
                            ", not " + inputs.*r.value;
          t.error = "records a series of another " + t.other_setting;
          return t;
        }
      continue;  // a header without it has other columns, as said below
    }
    if (!same) {
      (r.value == &Inputs::template_sha256 ? t.other_template : t.other_list) = true;
      t.error = "records a series of another input";
      return t;
    }
  }
  if (had != want) {
    t.error = "has other columns than this series'";
    return t;
  }
  t.done.assign(rows.size(), false);
  for (std::size_t r = 1; r < parsed.records.size(); ++r) {
    const csv::Record& rec = parsed.records[r];
    const std::string at = "line " + std::to_string(rec.line) + ": ";
    if (rec.fields.size() != want.size()) {
      t.error = at + std::to_string(rec.fields.size()) + " fields for the header's " +
                std::to_string(want.size());
      return t;
    }
    Entry e;
    if (const std::string why = take_line(unguarded(rec.fields), keys.size(), rows, e); !why.empty()) {
      t.error = at + why;
      return t;
    }
    if (e.result == result_ok) t.done[static_cast<std::size_t>(e.row) - 1] = true;
    t.lines.push_back(line(e));
  }
  return t;
}

}  // namespace k40::serieslog
