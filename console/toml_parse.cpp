// The guarded TOML parse (console/toml_parse.h). The scan knows just enough of TOML to tell keys,
// headers, strings, comments, arrays and inline tables apart, and is more lenient than any
// parser: it reads every text to its end, whatever it cannot make sense of, so that a deep key
// cannot hide behind a line that toml++ would take and the scan would not. Its depth is an upper
// bound of the nesting that toml++ builds: the parts of the current header, then those of each
// key, then one for each array or inline table a value opens.
#include "console/toml_parse.h"

#include <string>

namespace platform {

namespace {

// Characters that end a bare key (TOML's own set is smaller: anything else counts as part of
// the key here, so that a bare key of a later TOML version is counted too).
bool ends_bare_key(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '.': case '=': case '[': case ']':
    case '{': case '}': case ',': case '"': case '\'': case '#':
      return true;
    default:
      return false;
  }
}

// Characters that end a bare value (a number, a date, true): the dots of 1.5 belong to it.
bool ends_bare_value(char c) { return c != '.' && ends_bare_key(c); }

class Scan {
 public:
  explicit Scan(std::string_view text) : t_(text) {}

  // 0 when the text nests no deeper than the limit, else the line of the first place it does.
  std::size_t run(std::string& description) {
    std::size_t table = 0;  // the depth that the current header gives the keys below it
    while (skip_space(), !end()) {
      const std::size_t start = i_;
      if (t_[i_] == '[') {
        ++i_;
        const bool array = !end() && t_[i_] == '[';
        if (array) ++i_;
        const std::size_t parts = key_parts();
        if (parts > max_toml_depth)
          return fault(start, "a table header of more than " + limit() + " dotted parts", description);
        table = parts + (array ? 1 : 0);
        if (table > max_toml_depth)
          return fault(start, "a table header nested more than " + limit() + " deep", description);
        skip_line();
        continue;
      }
      const std::size_t parts = key_parts();
      if (parts == 0) {  // no key: toml++ says what is wrong
        skip_line();
        continue;
      }
      if (parts > max_toml_depth)
        return fault(start, "a key of more than " + limit() + " dotted parts", description);
      if (table + parts > max_toml_depth)
        return fault(start, "a key nested more than " + limit() + " tables deep", description);
      skip_blanks();
      if (!end() && t_[i_] == '=') ++i_;
      // The value, and whatever else the line holds, each taken as a value.
      while (skip_blanks(), !end() && t_[i_] != '\n' && t_[i_] != '#') {
        const std::size_t before = i_;
        if (!value(table + parts)) return fault(fault_at_, deep_values(), description);
        if (i_ == before) ++i_;
      }
    }
    return 0;
  }

 private:
  bool end() const { return i_ >= t_.size(); }
  bool at(std::size_t k, char c) const { return i_ + k < t_.size() && t_[i_ + k] == c; }
  static std::string limit() { return std::to_string(max_toml_depth); }
  static std::string deep_values() {
    return "arrays and inline tables nested more than " + limit() + " deep";
  }

  std::size_t fault(std::size_t at, const std::string& what, std::string& description) const {
    description = what;
    std::size_t line = 1;
    for (std::size_t k = 0; k < at && k < t_.size(); ++k)
      if (t_[k] == '\n') ++line;
    return line;
  }

  void skip_blanks() {
    while (!end() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r')) ++i_;
  }
  void skip_line() {
    while (!end() && t_[i_] != '\n') ++i_;
  }
  // Blanks, comments and line breaks.
  void skip_space() {
    for (;;) {
      skip_blanks();
      if (end()) return;
      if (t_[i_] == '#')
        skip_line();
      else if (t_[i_] == '\n')
        ++i_;
      else
        return;
    }
  }

  // At a quote: the string, one-line or multi-line, basic or literal. One that is not closed
  // ends at its line's end (one-line) or at the end of the text (multi-line).
  void skip_string() {
    const char q = t_[i_];
    const bool basic = q == '"';
    if (at(1, q) && at(2, q)) {
      i_ += 3;
      while (!end()) {
        if (basic && t_[i_] == '\\') {
          i_ += 2;
          continue;
        }
        if (t_[i_] == q && at(1, q) && at(2, q)) {
          i_ += 3;
          // Up to two more quotes belong to the string: """a""""" ends in a"".
          for (int k = 0; k < 2 && !end() && t_[i_] == q; ++k) ++i_;
          return;
        }
        ++i_;
      }
      return;
    }
    ++i_;
    while (!end() && t_[i_] != '\n') {
      if (basic && t_[i_] == '\\') {
        ++i_;
        if (!end() && t_[i_] != '\n') ++i_;
        continue;
      }
      if (t_[i_++] == q) return;
    }
  }

  // The parts of a dotted key (or header) at the position; 0 when none begins there. Counting
  // stops once past the limit.
  std::size_t key_parts() {
    std::size_t parts = 0;
    while (parts <= max_toml_depth) {
      skip_blanks();
      if (end()) break;
      if (t_[i_] == '"' || t_[i_] == '\'') {
        skip_string();
      } else {
        const std::size_t start = i_;
        while (!end() && !ends_bare_key(t_[i_])) ++i_;
        if (i_ == start && !(t_[i_] == '.' && parts > 0)) break;  // an empty part is a part too
      }
      ++parts;
      skip_blanks();
      if (end() || t_[i_] != '.') break;
      ++i_;
    }
    return parts;
  }

  // One value at `depth`: false, with fault_at_, when its arrays and inline tables nest past
  // the limit.
  bool value(std::size_t depth) {
    skip_blanks();
    if (end()) return true;
    const char c = t_[i_];
    if (c == '"' || c == '\'') {
      skip_string();
      return true;
    }
    if (c == '[' || c == '{') {
      if (depth + 1 > max_toml_depth) {
        fault_at_ = i_;
        return false;
      }
      ++i_;
      return c == '[' ? array(depth + 1) : inline_table(depth + 1);
    }
    while (!end() && !ends_bare_value(t_[i_])) ++i_;
    return true;
  }

  bool array(std::size_t depth) {
    for (;;) {
      skip_space();
      if (end()) return true;
      const char c = t_[i_];
      if (c == ']' || c == '}') {
        ++i_;
        return true;
      }
      if (c == ',' || c == '=') {
        ++i_;
        continue;
      }
      const std::size_t before = i_;
      if (!value(depth)) return false;
      if (i_ == before) ++i_;
    }
  }

  bool inline_table(std::size_t depth) {
    for (;;) {
      skip_space();  // lenient: line breaks inside, as a later TOML allows
      if (end()) return true;
      const char c = t_[i_];
      if (c == '}' || c == ']') {
        ++i_;
        return true;
      }
      if (c == ',') {
        ++i_;
        continue;
      }
      const std::size_t start = i_;
      const std::size_t parts = key_parts();
      if (parts == 0) {
        ++i_;
        continue;
      }
      if (depth + parts > max_toml_depth) {
        fault_at_ = start;
        return false;
      }
      skip_blanks();
      if (!end() && t_[i_] == '=') {
        ++i_;
        if (!value(depth + parts)) return false;
      }
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::size_t fault_at_ = 0;
};

}  // namespace

TomlParsed parse_toml(std::string_view text, std::string_view source) {
  TomlParsed p;
  if (const std::size_t line = Scan(text).run(p.description); line != 0) {
    p.line = line;
    return p;
  }
  try {
    p.table = toml::parse(text, source);
    p.ok = true;
  } catch (const toml::parse_error& e) {
    p.line = e.source().begin.line;
    p.description = std::string(e.description());
  }
  return p;
}

}  // namespace platform
