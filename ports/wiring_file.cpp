// The wiring file's reader shared by the back ends (ports/wiring_file.h).
#include "ports/wiring_file.h"

#include <utility>

#include "console/input_file.h"
#include "console/toml_parse.h"

namespace wiring_file {

namespace {

std::string line_at(const std::string& source, const toml::source_region& where) {
  return source + ":" + std::to_string(where.begin.line);
}

}  // namespace

std::string in_quotes(std::string_view s) {
  // A control character (a NUL among them) is shown as TOML writes it, so that the message
  // neither ends at it nor hides it.
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += ch;
    } else if (c < 0x20 || c == 0x7F) {
      q += "\\u00";
      q += hex[c >> 4];
      q += hex[c & 15];
    } else {
      q += ch;
    }
  }
  q += '"';
  return q;
}

std::string at_line(const std::string& source, const toml::node& node) {
  return line_at(source, node.source());
}

std::string parse(std::string_view text, const std::string& source, const Format& format,
                  const ReadPlace& read, std::array<bool, line_count>& inverted,
                  std::array<bool, line_count>& given) {
  platform::TomlParsed parsed = platform::parse_toml(text, source);
  if (!parsed.ok) return source + ":" + std::to_string(parsed.line) + ": " + parsed.description;
  const toml::table& doc = parsed.table;
  for (const auto& [key, value] : doc) {
    bool known = false;
    for (const adapter::Line* l : adapter::lines) known = known || key == l->name;
    if (!known) {
      std::string names;
      for (const adapter::Line* l : adapter::lines)
        names += (names.empty() ? "" : ", ") + std::string(l->name);
      return at_line(source, value) + ": no adapter line is called " + in_quotes(key.str()) +
             "; the lines are " + names;
    }
  }
  const std::string example = std::string(format.key) + " = " + format.example;
  for (std::size_t i = 0; i < line_count; ++i) {
    const adapter::Line& line = *adapter::lines[i];
    const toml::node* node = doc.get(line.name);
    given[i] = node != nullptr;
    inverted[i] = false;
    if (node == nullptr) continue;
    const std::string where = at_line(source, *node);
    const std::string here = where + ": " + line.name;
    const toml::table* t = node->as_table();
    if (t == nullptr)
      return here + " is not a table; write " + line.name + " = { " + example + " }";
    for (const auto& [key, value] : *t)
      if (key != format.key && key != "inverted")
        return here + ": unknown key " + in_quotes(key.str()) + "; a line takes " + format.key +
               " and inverted";
    const toml::node* place = t->get(format.key);
    if (place == nullptr) return here + " has no " + format.key + "; give it one (" + example + ")";
    if (std::string e = read(i, *place, where, here); !e.empty()) return e;
    const toml::node* inv = t->get("inverted");
    if (inv != nullptr) {
      if (!inv->is_boolean()) return here + ": inverted is true or false";
      inverted[i] = inv->as_boolean()->get();
    }
  }
  return {};
}

std::string default_taken(const std::string& where, const adapter::Line& taker,
                          const std::string& place, const adapter::Line& left_out,
                          const Format& format) {
  return where + ": " + taker.name + " takes " + place + ", where " + left_out.name +
         " is by default; give " + left_out.name + " a " + format.key + " of its own (" +
         left_out.name + " = { " + format.key + " = ... })";
}

std::string read_text(const std::string& path, std::string& text) {
  platform::Input in = platform::read_input(path, text_limit, platform::Beyond::refused,
                                            "the wiring " + path);
  if (!in.error.empty())
    return in.error + (in.longer ? ", more than any wiring file" : "");
  text = std::move(in.text);
  return {};
}

}  // namespace wiring_file
