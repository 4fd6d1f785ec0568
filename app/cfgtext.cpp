// The text form of a configuration file and the report of the editor's checks.
//
// Nothing here knows a layout or a rule of its own. A file is put on the read side as the
// editor's load leaves it, decoded with conv_databufin and shown field by field through the
// screen's listfield and typedfield, under the screen's labels. A text goes the other way: each
// value is tested against what field editing lets the field hold (acceptschar, listoffers and
// the number limits of 40VK/edit.h), stored in the field, and the file is built by the encoder
// exactly as the editor's save builds it. The bytes and decoder-array entries that no field owns
// are listed by offset, because every save carries them over from the file last loaded.
#include "app/cfgtext.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/edit.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"

namespace cfgtext {

namespace {

using namespace layout;

// ---- The editor's state ----

std::uint8_t* const read_arrays[3] = {rarray1, rarray2, rarray3};
std::uint8_t* const write_arrays[3] = {warray1, warray2, warray3};
constexpr int file_arrays[3] = {file_array1, file_array2, file_array3};

void measure_typed_fields();

// The editor at its start, with `file` (370 bytes) on the read side as its load leaves it.
void start_with(const Bytes& file) {
  program_startvalues();
  initram();
  measure_typed_fields();
  std::copy_n(file.begin() + file_image, image_size, databufin);
  for (int a = 0; a < 3; ++a) std::copy_n(file.begin() + file_arrays[a], array_bits, read_arrays[a]);
}

Bytes read_side() {
  Bytes file(databufin, databufin + image_size);
  for (const std::uint8_t* a : read_arrays) file.insert(file.end(), a, a + array_bits);
  return file;
}

Bytes write_side() {
  Bytes file(databufout, databufout + image_size);
  for (const std::uint8_t* a : write_arrays) file.insert(file.end(), a, a + array_bits);
  return file;
}

// ---- Texts ----

std::string hex2(unsigned v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v & 0xFFu);
  return b;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : separator) + p;
  return s;
}

// A value as a TOML basic string, for messages and reports. Bytes that are not printable ASCII
// (only a file's data before the checks correct them hold such) are shown as \u00NN.
std::string quoted(const std::string& v) {
  std::string s = "\"";
  for (char ch : v) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\')
      s += {'\\', ch};
    else if (c >= 0x20 && c <= 0x7E)
      s += ch;
    else
      s += "\\u00" + hex2(c);
  }
  return s + "\"";
}

// The length of the UTF-8 sequence that starts at v[i], 0 when none does (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8_length(const std::string& v, std::size_t i) {
  const auto at = [&v](std::size_t k) { return static_cast<unsigned char>(v[k]); };
  const unsigned char c = at(i);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (i + n > v.size() || at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

// Text that a user gave, as a message shows it: its first 60 characters, then "…" when there
// are more, and each control character and each byte that is no UTF-8 as \xNN, so that a value
// of any length or content gives one readable line. `quotes` puts it in double quotes, with \"
// and \\ inside.
std::string given(const std::string& v, bool quotes = true) {
  constexpr std::size_t most = 60;
  std::string s = quotes ? "\"" : "";
  std::size_t i = 0;
  for (std::size_t shown = 0; i < v.size() && shown < most; ++shown) {
    const auto c = static_cast<unsigned char>(v[i]);
    const std::size_t n = utf8_length(v, i);
    const bool c1_control = n == 2 && c == 0xC2 && static_cast<unsigned char>(v[i + 1]) < 0xA0;
    if (n > 1 && !c1_control) {
      s.append(v, i, n);
      i += n;
      continue;
    }
    if (c1_control) {
      s += "\\x" + hex2(c) + "\\x" + hex2(static_cast<unsigned char>(v[i + 1]));
      i += 2;
      continue;
    }
    if (quotes && (c == '"' || c == '\\'))
      s += {'\\', v[i]};
    else if (c >= 0x20 && c < 0x7F)
      s += v[i];
    else
      s += "\\x" + hex2(c);
    ++i;
  }
  if (i < v.size()) s += "…";
  return quotes ? s + "\"" : s;
}

std::vector<std::string> quoted_all(std::vector<std::string> values) {
  for (std::string& v : values) v = quoted(v);
  return values;
}

bool bare_key(const std::string& k) {
  return !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

std::vector<std::string> split(const std::string& s, char at) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = s.find(at); i != std::string::npos; i = s.find(at, start)) {
    parts.push_back(s.substr(start, i - start));
    start = i + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

// The characters of 0x20-0x7E that `accepted` takes, in runs: "0-9, A-F", "space, ., 0-9".
template <typename Accepts>
std::string characters(Accepts accepted) {
  auto name = [](int c) { return c == ' ' ? std::string("space") : std::string(1, static_cast<char>(c)); };
  bool every = true;
  for (int c = 0x20; c <= 0x7E; ++c) every = every && accepted(static_cast<char>(c));
  if (every) return "printable ASCII (space to ~)";
  std::vector<std::string> runs;
  for (int c = 0x20; c <= 0x7E; ++c) {
    if (!accepted(static_cast<char>(c))) continue;
    int last = c;
    while (last < 0x7E && accepted(static_cast<char>(last + 1))) ++last;
    if (last - c >= 2)
      runs.push_back(name(c) + "-" + name(last));
    else
      for (int d = c; d <= last; ++d) runs.push_back(name(d));
    c = last;
  }
  return join(runs, ", ");
}

// ---- The keys of the text form ----

enum class Kind {
  typed,    // a typed field of the form
  list,     // a list field of the form
  model,    // the model number, which no page shows
  array3,   // an entry of decoder array 3 that no field owns
  carried,  // image bits that no field owns
};

struct Item {
  std::string table, key;
  Kind kind;
  std::uint8_t mode = 0, sub = 0;  // the field, and its address or folder
  int index = 0;                   // the array 3 entry, or the image offset of carried bits
  std::uint8_t mask = 0xFF;        // the carried bits of that byte
  int width = 0;                   // the characters of a typed field
};

std::string label(std::uint8_t fieldmode) {
  char text[32];
  fieldlabel(fieldmode, text, sizeof text);
  return text;
}

const char* const model_key = "Model number";
std::string array3_key(int entry) { return "Decoder array 3 entry " + std::to_string(entry); }

std::vector<Item>& all_items() {
  static std::vector<Item> all = [] {
    std::vector<Item> v;
    auto add_field = [&v](const std::string& table, std::uint8_t m, std::uint8_t sub) {
      const Kind kind = typedfield(m, sub) != nullptr ? Kind::typed : Kind::list;
      v.push_back(Item{table, label(m), kind, m, sub});
    };
    for (std::uint8_t a = 0; a < 4; ++a)
      for (std::uint8_t m = field::pn; m <= field::disp_type_d; ++m)
        add_field("address." + std::to_string(a + 1), m, a);
    for (std::uint8_t k = 0; k < folder_count; ++k)
      for (std::uint8_t m = field::folder_title; m <= field::folder_active; ++m)
        add_field("folder." + std::to_string(k), m, k);

    // Page 3 in reading order, row by row; the program speed is the program's, not the pager's.
    std::vector<std::uint8_t> options;
    for (std::uint8_t m = field::page3; m < field::count; ++m)
      if (m != field::program_speed) options.push_back(m);
    auto place = [](std::uint8_t m) {
      int column = 0, row = 0;
      fieldposition(m, 0, 0, column, row);
      return std::pair{row, column};
    };
    std::stable_sort(options.begin(), options.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return place(a) < place(b); });
    for (std::uint8_t m : options) add_field("options", m, 0);

    v.push_back(Item{"pager", model_key, Kind::model});
    v.push_back(Item{"pager", array3_key(a3::carried_single), Kind::array3, 0, 0, a3::carried_single});
    for (int i = a3::carried_first; i <= a3::carried_last; ++i)
      v.push_back(Item{"pager", array3_key(i), Kind::array3, 0, 0, i});

    std::vector<std::pair<int, std::uint8_t>> carried;
    for (const Range& r : carried_bytes)
      for (int i = r.first; i <= r.last; ++i) carried.emplace_back(i, 0xFF);
    carried.emplace_back(times, carried_times);
    carried.emplace_back(msg_types, carried_msg_types);
    carried.emplace_back(repeat, carried_repeat);
    std::sort(carried.begin(), carried.end());
    for (const auto& [offset, mask] : carried)
      v.push_back(Item{"carried", hex2(static_cast<unsigned>(offset)), Kind::carried, 0, 0, offset, mask});
    return v;
  }();
  return all;
}

const std::vector<Item>& items() { return all_items(); }

// The width of each typed field: its characters up to the NUL that initram puts behind them.
void measure_typed_fields() {
  static bool measured = false;
  if (measured) return;
  for (Item& it : all_items())
    if (it.kind == Kind::typed) it.width = static_cast<int>(std::strlen(typedfield(it.mode, it.sub)));
  measured = true;
}

int find_item(const std::string& table, std::uint8_t fieldmode) {
  const auto& all = items();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].table == table && all[i].mode == fieldmode &&
        (all[i].kind == Kind::typed || all[i].kind == Kind::list))
      return static_cast<int>(i);
  return -1;
}

std::string dotted_key(const Item& it) {
  return it.table + "." + (bare_key(it.key) ? it.key : quoted(it.key));
}

// A list value as the screen shows it, without the padding; a value beyond the table (which the
// data checks keep out of every file they pass) as "?" with its number.
std::string list_text(const Listfield& f, std::uint8_t row) {
  if (row >= f.rows) return "? (" + std::to_string(row) + ")";
  return trimmed(f.table + row * f.width);
}

std::string value_of(const Item& it) {
  switch (it.kind) {
    case Kind::typed: return std::string(typedfield(it.mode, it.sub), static_cast<std::size_t>(it.width));
    case Kind::list: {
      const Listfield f = listfield(it.mode, it.sub);
      return list_text(f, *f.item);
    }
    case Kind::model: return modelnum;
    case Kind::array3: return rarray3[it.index] != 0 ? "1" : "0";  // as the encoder copies it
    case Kind::carried: return hex2(databufin[it.index] & it.mask);
  }
  return {};
}

std::vector<std::string> offered(const Item& it) {
  std::vector<std::string> rows;
  const Listfield f = listfield(it.mode, it.sub);
  for (std::uint8_t r = 0; r < f.rows; ++r)
    if (listoffers(it.mode, r)) rows.push_back(list_text(f, r));
  return rows;
}

// A model number character is one the pager's code for it gives back unchanged.
bool model_char(char c) {
  const char pair[2] = {c, '0'};
  return dadp_modelnum(dpda_modelnum(pair), 'H') == c;
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The Length a folder of all the slots shows: 100 has no two digits, and the codec writes ":0".
// Field editing cannot type it, but a file holds it and a save keeps it.
std::string full_folder_length() {
  char saved[sizeof pubbox[0].length];
  std::memcpy(saved, pubbox[0].length, sizeof saved);
  dadp_pboxlength(pbox_slots, 0);
  std::string full = pubbox[0].length;
  std::memcpy(pubbox[0].length, saved, sizeof saved);
  return full;
}

std::string number_range(int width, int low, int high) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*d-%0*d", width, low, width, high);
  return b;
}

std::string allowed(const Item& it) {
  switch (it.kind) {
    case Kind::typed: {
      const int width = it.width;
      if (it.mode == field::lcd_hold_time) return number_range(width, 0, holdtime_max);
      if (it.mode == field::lcd_contrast_base) return number_range(width, contbase_min, contbase_max);
      if (it.mode == field::folder_length) {  // any count of slots its digits spell but 0
        int most = 1;
        for (int i = 0; i < width; ++i) most *= 10;
        return number_range(width, 1, most - 1);
      }
      return std::to_string(width) + " characters, each " +
             characters([&it](char c) { return acceptschar(it.mode, c); });
    }
    case Kind::list: return join(quoted_all(offered(it)), ", ");
    case Kind::model: return std::to_string(sizeof modelnum - 1) + " characters, each " + characters(model_char);
    case Kind::array3: return "0, 1";
    case Kind::carried:
      if (it.mask == 0xFF) return "two hex digits 00-FF";
      return "two hex digits with no bit outside " + hex2(it.mask) + " set";
  }
  return {};
}

// Stores `value` into the item, as field editing would; false, with nothing changed, when the
// field cannot hold it.
bool assign(const Item& it, const std::string& value) {
  switch (it.kind) {
    case Kind::typed: {
      char* item = typedfield(it.mode, it.sub);
      const auto width = static_cast<std::size_t>(it.width);
      if (value.size() != width) return false;
      const bool full = it.mode == field::folder_length && value == full_folder_length();
      if (!full) {
        for (char c : value)
          if (!acceptschar(it.mode, c)) return false;
        const int n = dpda_lcdholdtime(value.c_str(), static_cast<std::uint8_t>(width));
        if (it.mode == field::lcd_hold_time && n > holdtime_max) return false;
        if (it.mode == field::lcd_contrast_base && (n < contbase_min || n > contbase_max)) return false;
        if (it.mode == field::folder_length && n == 0) return false;  // the correction makes it 01
      }
      std::memcpy(item, value.data(), width);
      return true;
    }
    case Kind::list: {
      const Listfield f = listfield(it.mode, it.sub);
      for (std::uint8_t r = 0; r < f.rows; ++r)
        if (listoffers(it.mode, r) && list_text(f, r) == value) {
          *f.item = r;
          return true;
        }
      return false;
    }
    case Kind::model:
      if (value.size() != sizeof modelnum - 1 || !std::all_of(value.begin(), value.end(), model_char))
        return false;
      std::memcpy(modelnum, value.data(), value.size());
      return true;
    case Kind::array3:
      if (value != "0" && value != "1") return false;
      rarray3[it.index] = value == "1" ? 1 : 0;
      return true;
    case Kind::carried: {
      if (value.size() != 2 || !hex_digit(value[0]) || !hex_digit(value[1])) return false;
      const auto bits = static_cast<std::uint8_t>(std::stoi(value, nullptr, 16));
      if ((bits & ~it.mask) != 0) return false;
      databufin[it.index] = static_cast<std::uint8_t>((databufin[it.index] & ~it.mask) | bits);
      return true;
    }
  }
  return false;
}

std::string refused(const std::string& where, const Item& it, const std::string& shown) {
  return where + ": " + dotted_key(it) + " = " + shown + " is refused; allowed: " + allowed(it);
}

// ---- Building a file ----

// Where each item's value came from ("in.toml:12", "argument 2"); empty for one not given.
using Places = std::vector<std::string>;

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
      const int at = find_item(folder(k), field::folder_active);
      return place_of(places, at, otherwise) + ": " + dotted_key(items()[static_cast<std::size_t>(at)]) +
             " is refused: " + folder(k - 1) + " is inactive, and the active folders come first";
    }
  submode = 0;
  if (chk_pboxlength() == 1) return {};
  int total = 0;
  for (int k = 0; k < folder_count && pubbox[k].active == 0; ++k) {
    total += dpda_lcdholdtime(pubbox[k].length, 2);
    if (total > pbox_slots) {
      const int at = find_item(folder(k), field::folder_length);
      // The line to name: this folder's length, or else the last length given before it.
      int given = at;
      for (int j = k; j >= 0 && places[static_cast<std::size_t>(given)].empty(); --j)
        given = find_item(folder(j), field::folder_length);
      if (places[static_cast<std::size_t>(given)].empty()) given = at;
      const Item& it = items()[static_cast<std::size_t>(given)];
      return place_of(places, given, otherwise) + ": " + dotted_key(it) + " = " + quoted(value_of(it)) +
             " is refused: the active folders up to " + folder(k) + " take " + std::to_string(total) +
             " message slots, and the pager has " + std::to_string(pbox_slots);
    }
  }
  return {};
}

// The file the fields give, through the encoder as the editor's save runs it.
Built build(const Places& places, const std::string& otherwise) {
  Built b;
  b.error = folder_fault(places, otherwise);
  if (!b.error.empty()) return b;
  const std::uint8_t result = conv_databufout();
  deflt5001warray3();
  if (result != encode::ok) {
    const std::uint8_t address = refusaladdress(result);
    const std::string words = message_words(refusalmsg(result));
    // The line to name: the PN of the address the editor's cursor goes to, or else the last
    // address line given (the other address of an equal pair, the partner of another frame).
    const int concerned = find_item("address." + std::to_string(address + 1), field::pn);
    int at = concerned;
    const auto& all = items();
    if (places[static_cast<std::size_t>(concerned)].empty())
      for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].table.rfind("address.", 0) == 0 && !places[i].empty()) at = static_cast<int>(i);
    b.error = place_of(places, at, otherwise) + ": address " + std::to_string(address + 1) + ": " +
              quoted(words);
    return b;
  }
  b.ok = true;
  b.file = write_side();
  return b;
}

std::string at_line(std::string_view source, const toml::source_region& region) {
  return std::string(source) + ":" + std::to_string(region.begin.line);
}

// The tables of the text form, as "[address.1]-[address.4], [folder.0]-[folder.15], [options]".
std::string table_list() {
  std::vector<std::string> tables;
  for (const Item& it : items())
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
  for (const Item& it : items())
    if (it.table == table) keys.push_back(it.key);
  return join(keys, ", ");
}

// Reads a parsed text into the fields, table by table, noting where each value came from.
class Reader {
 public:
  Reader(std::string_view source, Places& places) : source_(source), places_(places) {}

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
    const auto& all = items();
    return std::any_of(all.begin(), all.end(), [&](const Item& it) { return split(it.table, '.') == path; });
  }

  static bool leads_to_table(const std::vector<std::string>& path) {
    const auto& all = items();
    return std::any_of(all.begin(), all.end(), [&](const Item& it) {
      const auto parts = split(it.table, '.');
      return parts.size() >= path.size() && std::equal(path.begin(), path.end(), parts.begin());
    });
  }

  std::string read_value(const std::string& table, const std::string& key, const toml::node& node) {
    const std::string where = at_line(source_, node.source());
    const auto& all = items();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const Item& i) { return i.table == table && i.key == key; });
    if (it == all.end())
      return where + ": unknown key " + given(key) + " in [" + table + "]; its keys are " + key_list(table);
    if (!node.is_string()) {
      std::ostringstream shown;
      shown << toml::toml_formatter{node, toml::format_flags::none};
      return refused(where, *it, given(shown.str(), false)) + " (in double quotes)";
    }
    const std::string value = node.as_string()->get();
    if (!assign(*it, value)) return refused(where, *it, given(value));
    places_[static_cast<std::size_t>(it - all.begin())] = where;
    return {};
  }

  std::string_view source_;
  Places& places_;
};

// ---- The data checks, by the bytes and entries each one corrects ----

struct DataCheck {
  const char* name;
  int first, count;  // offsets in the file
  std::uint8_t mask;
};

constexpr std::uint8_t charset_bits = 0x0F, menulan_bits = 0xF0;  // of the language byte
constexpr std::uint8_t repeatcall_bits = 0x03;

const DataCheck data_checks[] = {
    {"character set", file_image + language, 1, charset_bits},
    {"menu language", file_image + language, 1, menulan_bits},
    {"LCD contrast base", file_image + contrast, 1, 0xFF},
    {"display types", file_image + disp_types, 4, 0xFF},
    {"repeat call check", file_image + repeat, 1, repeatcall_bits},
    {"hello message", file_image + hello, hello_size, 0xFF},
    {"Chinese header", file_image + heads, 1, 0xFF},
    {"English header", file_image + heads + 1, 1, 0xFF},
    {"clear header", file_image + heads + 2, 1, 0xFF},
    {"folder titles", file_image + titles, title_size * folder_count, 0xFF},
    {"folder slot table", file_image + slots, 2 * folder_count, 0xFF},
    {"reception time", file_array3 + a3::rece_high, 2, 0xFF},
    {"call end", file_array3 + a3::callend_set, 2, 0xFF},
};

std::string place_name(int offset) {
  if (offset < file_array1) return "byte " + hex2(static_cast<unsigned>(offset));
  const int a = (offset - file_array1) / array_bits;
  return "decoder array " + std::to_string(a + 1) + " entry " +
         std::to_string((offset - file_array1) % array_bits);
}

// What one data check changed: the keys whose values differ when only its bytes are taken from
// the corrected file, or, for bytes no key shows, the bytes themselves.
std::vector<Change> changes_of(const DataCheck& dc, const Bytes& before, const Bytes& after) {
  Bytes partial = before;
  bool changed = false;
  for (int i = dc.first; i < dc.first + dc.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (((before[k] ^ after[k]) & dc.mask) != 0) changed = true;
    partial[k] = static_cast<std::uint8_t>((before[k] & ~dc.mask) | (after[k] & dc.mask));
  }
  std::vector<Change> changes;
  if (!changed) return changes;
  const std::vector<Entry> was = entries(before), is = entries(partial);
  for (std::size_t k = 0; k < was.size(); ++k)
    if (was[k].value != is[k].value) changes.push_back({dotted(was[k]), quoted(was[k].value), quoted(is[k].value)});
  if (!changes.empty()) return changes;
  for (int i = dc.first; i < dc.first + dc.count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (before[k] != after[k]) changes.push_back({place_name(i), hex2(before[k]), hex2(after[k])});
  }
  return changes;
}

std::string bits_of(const std::uint8_t* entries, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += entries[i] != 0 ? '1' : '0';
  return s;
}

}  // namespace

Bytes as_loaded(Bytes file) {
  file.resize(file_size, 0xFF);
  return file;
}

// ---- Checks ----

std::uint8_t Checks::question() const {
  if (!checksum_ok) return msg::checksum_error;
  if (!data_ok) return msg::data_error;
  return 0;
}

Checks check(const Bytes& raw) {
  const Bytes file = as_loaded(raw);
  Checks c;
  start_with(file);
  c.checksum_ok = chkcs() == 1;

  CheckResult sum;
  sum.name = "checksum";
  const std::uint8_t needed = checksum254(databufin);
  sum.passed = databufin[checksum] == needed;
  if (!sum.passed) sum.detail = "byte FF holds " + hex2(databufin[checksum]) + ", the image needs " + hex2(needed);
  CheckResult fixed;
  fixed.name = "fixed entries of decoder array 3";
  fixed.passed = chk5001rarray3() == 0;
  std::vector<std::string> wrong;
  for (int i : a3::fixed_ones)
    if (rarray3[i] != 1) wrong.push_back("entry " + std::to_string(i) + " holds " + hex2(rarray3[i]) + ", not 01");
  for (int i : a3::fixed_zeros)
    if (rarray3[i] != 0) wrong.push_back("entry " + std::to_string(i) + " holds " + hex2(rarray3[i]) + ", not 00");
  fixed.detail = join(wrong, ", ");
  c.checksum = {sum, fixed};

  c.data_ok = chkdata() == 1;
  c.corrected = read_side();
  for (const DataCheck& dc : data_checks) {
    CheckResult r;
    r.name = dc.name;
    r.changes = changes_of(dc, file, c.corrected);
    r.passed = r.changes.empty();
    c.data.push_back(r);
  }
  return c;
}

std::vector<std::string> findings(const Checks& c) {
  std::vector<std::string> lines;
  for (const CheckResult& r : c.checksum)
    if (!r.passed) lines.push_back(r.name + ": " + r.detail);
  for (const CheckResult& r : c.data)
    for (const Change& ch : r.changes) lines.push_back(r.name + ": " + ch.what + " = " + ch.found + " becomes " + ch.becomes);
  return lines;
}

std::string check_report(const Checks& c) {
  std::string s;
  for (const CheckResult& r : c.checksum) s += r.name + ": " + (r.passed ? "pass" : "fail; " + r.detail) + "\n";
  for (const CheckResult& r : c.data) {
    s += r.name + ": " + (r.passed ? "pass" : "corrected") + "\n";
    for (const Change& ch : r.changes) s += "  " + ch.what + " = " + ch.found + " becomes " + ch.becomes + "\n";
  }
  if (c.passed()) return s + "result: pass\n";
  const std::string question = message_words(c.question());
  return s + "result: fail; the editor's load asks \"" + question + "\"\n";
}

// ---- The text form ----

std::vector<Entry> entries(const Bytes& file) {
  start_with(as_loaded(file));
  conv_databufin();
  std::vector<Entry> all;
  for (const Item& it : items()) all.push_back({it.table, it.key, value_of(it)});
  return all;
}

std::string dotted(const Entry& e) { return e.table + "." + (bare_key(e.key) ? e.key : quoted(e.key)); }

std::string to_toml(const Bytes& raw) {
  const Bytes file = as_loaded(raw);
  const std::vector<Entry> all = entries(file);  // leaves the file decoded in the fields

  // What the encoder derives from the keys, as the save builds it.
  std::ostringstream os;
  const std::uint8_t result = conv_databufout();
  deflt5001warray3();
  os << "# A k40eedi pager configuration.";
  if (result == encode::ok) {
    auto array = [](const std::uint8_t* a) {
      return bits_of(a + first_inactive, 1) + ' ' + bits_of(a + first_address, address_bits) + ' ' +
             bits_of(a + second_inactive, 1) + ' ' + bits_of(a + second_address, address_bits);
    };
    os << " The encoder derives these from the keys below\n"
          "# whenever it builds the file, and never reads them from here:\n"
       << "#   decoder array 1 = " << array(warray1) << "\n#   decoder array 2 = " << array(warray2)
       << "\n#   reception time = " << static_cast<int>(recestime)
       << "\n#   checksum = " << hex2(databufout[checksum]) << "\n";
  } else {
    const std::uint8_t address = refusaladdress(result);
    const std::string words = message_words(refusalmsg(result));
    os << "\n# The encoder refuses it: address " << address + 1 << ": " << quoted(words) << "\n";
  }

  const auto& its = items();
  std::string table;
  for (std::size_t k = 0; k < its.size(); ++k) {
    const Item& it = its[k];
    if (it.table != table) {
      table = it.table;
      os << "\n[" << table << "]\n";
      if (table == "pager") os << "# Carried by the pager; no page shows them.\n";
      if (table == "carried")
        os << "# Image bytes that no field owns, by offset in hex. Each save carries them over from the\n"
              "# file last loaded.\n";
    }
    if (it.kind == Kind::list) os << "# one of " << join(quoted_all(offered(it)), ", ") << "\n";
    if (it.kind == Kind::array3 && it.index == a3::carried_single)
      os << "# Entries of decoder array 3 that no field owns, 0 or 1; each save carries them over.\n";
    if (it.kind == Kind::carried && it.mask != 0xFF)
      os << "# the bits of " << hex2(it.mask) << " only; the others belong to fields\n";
    toml::table kv;
    kv.insert(it.key, all[k].value);
    os << toml::toml_formatter{kv, toml::format_flags::none} << "\n";
  }
  return os.str();
}

std::string to_json(const Bytes& file) {
  toml::table root;
  for (const Entry& e : entries(file)) {
    toml::table* t = &root;
    for (const std::string& part : split(e.table, '.')) {
      if (!t->contains(part)) t->insert(part, toml::table{});
      t = t->get_as<toml::table>(part);
    }
    t->insert(e.key, e.value);
  }
  std::ostringstream os;
  os << toml::json_formatter{root} << "\n";
  return os.str();
}

std::string diff(const Bytes& a, const Bytes& b) {
  const std::vector<Entry> ea = entries(a), eb = entries(b);
  std::string s;
  for (std::size_t k = 0; k < ea.size(); ++k)
    if (ea[k].value != eb[k].value) s += dotted(ea[k]) + ": " + quoted(ea[k].value) + " -> " + quoted(eb[k].value) + "\n";
  return s;
}

Built from_toml(std::string_view text, std::string_view source) {
  Built b;
  toml::table doc;
  try {
    doc = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    b.error = at_line(source, e.source()) + ": " + std::string(e.description());
    return b;
  }
  start_with(Bytes(file_size, 0));
  Places places(items().size());
  Reader reader(source, places);
  b.error = reader.read(doc, {});
  if (!b.error.empty()) return b;
  return build(places, std::string(source));
}

Built with_changes(const Bytes& file, std::string_view source,
                   const std::vector<std::string>& assignments) {
  Built b;
  start_with(as_loaded(file));
  conv_databufin();
  const auto& all = items();
  Places places(all.size());
  for (std::size_t n = 0; n < assignments.size(); ++n) {
    const std::string& a = assignments[n];
    const std::string where = "argument " + std::to_string(n + 1);
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      b.error = where + ": " + given(a) + " is no KEY=VALUE";
      return b;
    }
    const std::string key = a.substr(0, eq);
    std::string value = a.substr(eq + 1);
    const auto it = std::find_if(all.begin(), all.end(), [&](const Item& i) {
      return dotted_key(i) == key || i.table + "." + i.key == key;
    });
    if (it == all.end()) {
      b.error = where + ": no key " + given(key) +
                "; keys are written as address.1.PN, folder.0.Title or options.\"LCD hold time\" "
                "(k40eedi-cfg show lists them)";
      return b;
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      try {
        const toml::table t = toml::parse("v = " + value);
        value = t["v"].value_or(std::string());
      } catch (const toml::parse_error& e) {
        b.error = where + ": " + given(value, false) + ": " + std::string(e.description());
        return b;
      }
    }
    if (!assign(*it, value)) {
      b.error = refused(where, *it, given(value));
      return b;
    }
    places[static_cast<std::size_t>(it - all.begin())] = where;
  }
  return build(places, std::string(source));
}

}  // namespace cfgtext
