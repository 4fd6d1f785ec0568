// Reading text: a text form or assignments KEY=VALUE into the fields, each value tested against
// the key's rules as it is stored, and the file built by the encoder through seq_build, exactly
// as the editor's save builds it. A refusal names where the value came from.
#include <toml++/toml.h>

#include <algorithm>
#include <sstream>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "app/cfgtext.h"
#include "app/keys.h"
#include "app/program.h"
#include "console/toml_parse.h"

namespace cfgtext {

namespace {

using namespace layout;
using namespace textkeys;

// `text` is the value as given, `shown` as the message quotes it. A number with fewer digits than
// its field is told to come with all of them, as the field is typed digit by digit: "10" for a
// hold time, whose field takes "010".
std::string refused(const std::string& where, const Key& it, const std::string& shown,
                    const std::string& text) {
  const std::string range = allowed(it);
  const std::string head = where + ": " + dotted(it) + " = " + shown + " is refused";
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  const auto width = static_cast<std::size_t>(it.width);
  // A numeric field's range begins with its lowest and highest values in full: "000-255".
  if (it.kind == Kind::typed && digits && text.size() < width && range.size() > 2 * width &&
      range[width] == '-' &&
      range.find_first_not_of("0123456789", 0) == width) {
    const std::string padded = std::string(width - text.size(), '0') + text;
    const int value = std::stoi(text);
    const bool fits = value >= std::stoi(range.substr(0, width)) &&
                      value <= std::stoi(range.substr(width + 1, width));
    return head + ": it takes exactly " + std::to_string(width) + " digits" +
           (fits ? " (" + padded + " for " + text + ")" : "") + "; allowed: " + range;
  }
  return head + "; allowed: " + range;
}

// ---- Building a file ----

// Where each item's value came from ("in.toml:12", "argument 2"); empty for one not given.
using Places = std::vector<std::string>;
// The text each key was given, beside its place.
using Texts = std::vector<std::string>;

std::string place_of(const Places& places, int item, const std::string& otherwise) {
  return item >= 0 && !places[static_cast<std::size_t>(item)].empty()
             ? places[static_cast<std::size_t>(item)]
             : otherwise;
}

// The folders as field editing keeps them: the active ones first, each of at least one slot,
// together within the pager's slots. The lengths of 00 are refused as they are assigned.
std::string folder_fault(const Places& places, const std::string& otherwise) {
  auto folder = [](int k) { return "folder." + std::to_string(k); };
  for (int k = 1; k < folder_count; ++k)
    if (pubbox[k].active == 0 && pubbox[k - 1].active != 0) {
      const int at = textkeys::find(folder(k), field::folder_active);
      return place_of(places, at, otherwise) + ": " + dotted(all()[static_cast<std::size_t>(at)]) +
             " is refused: " + folder(k - 1) + " is inactive, and the active folders come first";
    }
  submode = 0;
  if (chk_pboxlength() == 1) return {};
  int total = 0;
  for (int k = 0; k < folder_count && pubbox[k].active == 0; ++k) {
    total += typed_number(pubbox[k].length);
    if (total > pbox_slots) {
      const int at = textkeys::find(folder(k), field::folder_length);
      // The line to name: this folder's length, or else the last length given before it.
      int named_at = at;
      for (int j = k; j >= 0 && places[static_cast<std::size_t>(named_at)].empty(); --j)
        named_at = textkeys::find(folder(j), field::folder_length);
      if (places[static_cast<std::size_t>(named_at)].empty()) named_at = at;
      const Key& it = all()[static_cast<std::size_t>(named_at)];
      return place_of(places, named_at, otherwise) + ": " + dotted(it) + " = " + toml_string(value(it)) +
             " is refused: the active folders up to " + folder(k) + " take " + std::to_string(total) +
             " message slots, and the pager has " + std::to_string(pbox_slots);
    }
  }
  return {};
}

// The file the fields give, through the encoder as the editor's save runs it.
// Why a key holds another value than the text it was given, when as_stored does not say.
std::string stored_rule(const Key& k) {
  if (k.kind == Kind::typed && k.mode == field::pn)
    return "a pair of addresses has one frame (the low three bits of the number), that of its first "
           "address while that is active, else that of the second";
  return "as the encoder stores it";
}

// A line for each key whose value, as show prints it, is not the text it was given.
std::vector<std::string> notes_on(const Bytes& file, const Places& places, const Texts& texts,
                                  const std::string& otherwise) {
  std::vector<std::string> notes;
  const std::vector<Entry> shown = entries(file);
  const auto& keys = all();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (places[i].empty() || shown[i].value == texts[i]) continue;
    const char* rule = nullptr;
    const std::string kept = as_stored(keys[i], texts[i], &rule);
    const std::string why = rule != nullptr && kept == shown[i].value ? rule : stored_rule(keys[i]);
    notes.push_back(place_of(places, static_cast<int>(i), otherwise) + ": " + dotted(keys[i]) + " = " +
                    given(texts[i]) + " is stored as " + toml_string(shown[i].value) + ": " + why);
  }
  return notes;
}

Built build(const Places& places, const Texts& texts, const std::string& otherwise) {
  Built b;
  b.error = folder_fault(places, otherwise);
  if (!b.error.empty()) return b;
  const std::uint8_t result = seq_build();
  if (result != encode::ok) {
    const std::uint8_t address = refusaladdress(result);
    const std::string words = message_words(refusalmsg(result));
    // The line to name: the PN of the address the editor's cursor goes to, or else the last
    // address line given (the other address of an equal pair, the partner of another frame).
    const int concerned = textkeys::find("address." + std::to_string(address + 1), field::pn);
    int at = concerned;
    const auto& keys = all();
    if (places[static_cast<std::size_t>(concerned)].empty())
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].table.rfind("address.", 0) == 0 && !places[i].empty()) at = static_cast<int>(i);
    b.error = place_of(places, at, otherwise) + ": address " + std::to_string(address + 1) + ": " +
              toml_string(words);
    return b;
  }
  b.ok = true;
  b.file = write_side();
  b.notes = notes_on(b.file, places, texts, otherwise);
  return b;
}

std::string at_line(std::string_view source, const toml::source_region& region) {
  return std::string(source) + ":" + std::to_string(region.begin.line);
}

// The tables of the text form, as "[address.1]-[address.4], [folder.0]-[folder.15], [options]".
std::string table_list() {
  std::vector<std::string> tables;
  for (const Key& it : all())
    if (tables.empty() || tables.back() != it.table) tables.push_back(it.table);
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < tables.size();) {
    const std::string group = tables[i].substr(0, tables[i].find('.'));
    std::size_t j = i;
    while (j + 1 < tables.size() && tables[j + 1].find('.') != std::string::npos &&
           tables[j + 1].substr(0, tables[j + 1].find('.')) == group && tables[i] != group)
      ++j;
    shown.push_back(j > i ? "[" + tables[i] + "]-[" + tables[j] + "]" : "[" + tables[i] + "]");
    i = j + 1;
  }
  return join(shown, ", ");
}

std::string key_list(const std::string& table) {
  std::vector<std::string> keys;
  for (const Key& it : all())
    if (it.table == table) keys.push_back(it.label);
  return join(keys, ", ");
}

// Reads a parsed text into the fields, table by table, noting where each value came from.
class Reader {
 public:
  Reader(std::string_view source, Places& places, Texts& texts)
      : source_(source), places_(places), texts_(texts) {}

  // Walks the document; the first line that cannot be taken ends the walk with its message.
  std::string read(const toml::table& t, const std::vector<std::string>& path) {
    for (auto&& [key, node] : t) {
      std::vector<std::string> here = path;
      here.emplace_back(key.str());
      const std::string table = join(path, ".");
      if (!path.empty() && is_table(path)) {
        if (std::string e = read_value(table, std::string(key.str()), node); !e.empty()) return e;
      } else if (node.is_table() && leads_to_table(here)) {
        if (std::string e = read(*node.as_table(), here); !e.empty()) return e;
      } else if (leads_to_table(here)) {
        return at_line(source_, node.source()) + ": [" + given(join(here, "."), false) + "] must be a table";
      } else if (node.is_table()) {
        return at_line(source_, node.source()) + ": unknown table [" + given(join(here, "."), false) +
               "]; the tables are " + table_list();
      } else {
        return at_line(source_, node.source()) + ": unknown key " + given(std::string(key.str())) +
               (path.empty() ? " outside the tables" : " in [" + table + "]") + "; the tables are " +
               table_list();
      }
    }
    return {};
  }

 private:
  static bool is_table(const std::vector<std::string>& path) {
    const auto& keys = all();
    return std::any_of(keys.begin(), keys.end(), [&](const Key& it) { return split(it.table, '.') == path; });
  }

  static bool leads_to_table(const std::vector<std::string>& path) {
    const auto& keys = all();
    return std::any_of(keys.begin(), keys.end(), [&](const Key& it) {
      const auto parts = split(it.table, '.');
      return parts.size() >= path.size() && std::equal(path.begin(), path.end(), parts.begin());
    });
  }

  std::string read_value(const std::string& table, const std::string& key, const toml::node& node) {
    const std::string where = at_line(source_, node.source());
    const auto& keys = all();
    const auto it = std::find_if(keys.begin(), keys.end(),
                                 [&](const Key& i) { return i.table == table && i.label == key; });
    if (it == keys.end())
      return where + ": unknown key " + given(key) + " in [" + table + "]; its keys are " + key_list(table);
    if (!node.is_string()) {
      std::ostringstream shown;
      shown << toml::toml_formatter{node, toml::format_flags::none};
      return refused(where, *it, given(shown.str(), false), "") + " (in double quotes)";
    }
    const std::string value = node.as_string()->get();
    if (!assign(*it, value)) return refused(where, *it, given(value), value);
    places_[static_cast<std::size_t>(it - keys.begin())] = where;
    texts_[static_cast<std::size_t>(it - keys.begin())] = value;
    return {};
  }

  std::string_view source_;
  Places& places_;
  Texts& texts_;
};

std::string folder_name(int k) { return "folder." + std::to_string(k); }

// A folder's Active given to set, by the editor's rules: switching a folder off switches every
// later one off too; only the first inactive folder can be switched on, with its length cut to
// the slots the folders before it leave. What else changed goes into `notes`.
// A cut length is noted here, and its given text becomes the cut one, so that it is noted once.
std::string switch_folder(const Key& k, const std::string& text, const std::string& where,
                          Texts& texts, std::vector<std::string>& notes) {
  const int f = k.sub;
  const std::uint8_t was = pubbox[f].active;
  if (!assign(k, text)) return refused(where, k, given(text), text);
  if (pubbox[f].active == was) return {};
  const std::string asked = where + ": " + dotted(k) + " = " + given(text);
  if (pubbox[f].active != 0) {  // off
    std::vector<std::string> also;
    for (int j = f + 1; j < folder_count; ++j)
      if (pubbox[j].active == 0) {
        pubbox[j].active = 1;
        also.push_back(folder_name(j));
      }
    if (!also.empty())
      notes.push_back(asked + " switches off " + join(also, ", ") +
                      " too, as the editor does: the active folders come first");
    return {};
  }
  pubbox[f].active = was;
  for (int i = 0; i < f; ++i)
    if (pubbox[i].active != 0)
      return asked + " is refused: " + folder_name(i) +
             " is the first inactive folder, and only it can be switched on";
  int used = 0;
  for (int i = 0; i < f; ++i) used += typed_number(pubbox[i].length);
  const int room = pbox_slots - used;
  if (room <= 0)
    return asked + " is refused: the folders before it take all " + std::to_string(pbox_slots) +
           " message slots";
  if (typed_number(pubbox[f].length) > room) {
    dadp_pboxlength(static_cast<std::uint8_t>(room), static_cast<std::uint8_t>(f));
    const auto at = static_cast<std::size_t>(textkeys::find(folder_name(f), field::folder_length));
    const Key& length = all()[at];
    texts[at] = value(length);
    notes.push_back(asked + ": " + dotted(length) + " is cut to " + toml_string(value(length)) +
                    ", the slots the folders before it leave, as the editor does");
  }
  pubbox[f].active = 0;
  return {};
}

}  // namespace

Built from_toml(std::string_view text, std::string_view source) {
  Built b;
  const platform::TomlParsed parsed = platform::parse_toml(text, source);
  if (!parsed.ok) {
    b.error = std::string(source) + ":" + std::to_string(parsed.line) + ": " + parsed.description;
    return b;
  }
  const toml::table& doc = parsed.table;
  start_with(Bytes(file_size, 0));
  Places places(all().size());
  Texts texts(all().size());
  Reader reader(source, places, texts);
  b.error = reader.read(doc, {});
  if (!b.error.empty()) return b;
  return build(places, texts, std::string(source));
}

Built with_changes(const Bytes& file, std::string_view source,
                   const std::vector<std::string>& assignments,
                   const std::vector<std::string>& wheres) {
  Built b;
  start_with(as_loaded(file));
  conv_databufin();
  const auto& keys = all();
  Places places(keys.size());
  Texts texts(keys.size());
  std::vector<std::string> notes;
  for (std::size_t n = 0; n < assignments.size(); ++n) {
    const std::string& a = assignments[n];
    const std::string where = n < wheres.size() ? wheres[n] : "argument " + std::to_string(n + 1);
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      b.error = where + ": " + given(a) + " is no KEY=VALUE";
      return b;
    }
    const std::string key = a.substr(0, eq);
    std::string value = a.substr(eq + 1);
    const Key* it = named(key);
    if (it == nullptr) {
      b.error = where + ": no key " + given(key) +
                "; keys are written as address.1.PN, folder.0.Title or options.\"LCD hold time\" "
                "(k40eedi-cfg show lists them)";
      return b;
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      const platform::TomlParsed t = platform::parse_toml("v = " + value);
      if (!t.ok) {
        b.error = where + ": " + given(value, false) + ": " + t.description;
        return b;
      }
      value = t.table["v"].value_or(std::string());
    }
    if (it->kind == Kind::list && it->mode == field::folder_active) {
      b.error = switch_folder(*it, value, where, texts, notes);
      if (!b.error.empty()) return b;
    } else if (!assign(*it, value)) {
      b.error = refused(where, *it, given(value), value);
      return b;
    }
    places[static_cast<std::size_t>(it - keys.data())] = where;
    texts[static_cast<std::size_t>(it - keys.data())] = value;
  }
  b = build(places, texts, std::string(source));
  if (b.ok) b.notes.insert(b.notes.begin(), notes.begin(), notes.end());
  return b;
}

}  // namespace cfgtext
