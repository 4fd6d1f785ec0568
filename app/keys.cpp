// The table of keys and the rules of their values. Nothing here knows a layout or a rule of
// its own: a key is a field of the screen (its label from fieldlabel, its value from listfield
// and typedfield), shown as the screen shows it and taken as field editing takes it (acceptschar,
// listoffers and the number limits of 40VK/edit.h); the bytes and decoder-array entries that no
// field owns are listed by offset, because every save carries them over from the file last
// loaded.
#include "app/keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "40VK/check.h"
#include "40VK/codec.h"
#include "40VK/config.h"
#include "40VK/edit.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"
#include "app/utf8.h"
#include "console/letter_case.h"

namespace textkeys {

using namespace layout;

// ---- Texts ----

std::string hex2(unsigned v) {
  // Room for two digits and the closing zero. The mask keeps the number to one byte, so the text
  // always fits: 0x1AB gives "AB".
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v & 0xFFu);
  return b;
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : separator) + p;
  return s;
}

// Gives at least one part: a text without the separator comes back whole, and an empty text as one
// empty part. to_json relies on this to nest its tables, with "address.1" as "address" and then
// "1".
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

std::string toml_string(const std::string& v) {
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

namespace {

// For a text of spaces alone the search gives npos, and npos + 1 wraps to 0, so the whole text is
// erased.
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::vector<std::string> quoted_all(std::vector<std::string> values) {
  for (std::string& v : values) v = toml_string(v);
  return values;
}

// Decides which labels need quotes in a dotted key: PN stands bare, while the space in "Message
// type" makes it a quoted key.
bool bare_key(const std::string& k) {
  return !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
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
    // Finds the end of the run that begins at c. Three or more characters are written as a range
    // and one or two singly, so 0 to 2 gives "0-2" but 0 and 1 give "0, 1".
    int last = c;
    while (last < 0x7E && accepted(static_cast<char>(last + 1))) ++last;
    if (last - c >= 2)
      runs.push_back(name(c) + "-" + name(last));
    else
      for (int d = c; d <= last; ++d) runs.push_back(name(d));
    // Goes on after the run; without this its later characters would be listed again as shorter
    // runs.
    c = last;
  }
  return join(runs, ", ");
}

}  // namespace

// The text a user gave, made fit for a message: at most 60 characters, with a multi-byte character
// counted as one, and an ellipsis when some are left out. Bytes that are no printable character
// are shown as \x and two hex digits.
std::string given(const std::string& v, bool quotes) {
  constexpr std::size_t most = 60;
  std::string s = quotes ? "\"" : "";
  std::size_t i = 0;
  for (std::size_t shown = 0; i < v.size() && shown < most; ++shown) {
    const auto c = static_cast<unsigned char>(v[i]);
    const std::size_t n = utf8::length_at(v, i);
    // U+0080 to U+009F are valid UTF-8 (C2 80 to C2 9F) but are control characters that a terminal
    // may act on, so they are shown as two escaped bytes instead of being copied.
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

// ---- The editor's state ----

namespace {

// These three tables go by the same index: entry a names the same decoder array on the read side,
// on the write side and in the file. Their order is also the order in which read_side and
// write_side append the arrays.
std::uint8_t* const read_arrays[3] = {rarray1, rarray2, rarray3};
std::uint8_t* const write_arrays[3] = {warray1, warray2, warray3};
constexpr int file_arrays[3] = {file_array1, file_array2, file_array3};

}  // namespace

// The file must already have its full length, as as_loaded gives it, because the copies check no
// bounds. The resets come first so that the file's bytes are written last. Only the read side is
// filled here: the screen fields follow when conv_databufin decodes it, as entries does.
void start_with(const Bytes& file) {
  program_startvalues();
  initram();
  std::copy_n(file.begin() + file_image, image_size, databufin);
  for (int a = 0; a < 3; ++a) std::copy_n(file.begin() + file_arrays[a], array_bits, read_arrays[a]);
}

// The image followed by decoder arrays 1 to 3. Values that assign gives to carried bytes and to
// entries of array 3 show up here at once, as it writes them straight to the read side.
Bytes read_side() {
  Bytes file(databufin, databufin + image_size);
  for (const std::uint8_t* a : read_arrays) file.insert(file.end(), a, a + array_bits);
  return file;
}

// The same layout taken from the encoder's output, so it means something only after the encoder
// has run.
Bytes write_side() {
  Bytes file(databufout, databufout + image_size);
  for (const std::uint8_t* a : write_arrays) file.insert(file.end(), a, a + array_bits);
  return file;
}

// ---- The keys ----

namespace {

std::string label(std::uint8_t fieldmode) {
  char text[32];
  fieldlabel(fieldmode, text, sizeof text);
  return text;
}

const char* const model_key = "Model number";
std::string array3_key(int entry) { return "Decoder array 3 entry " + std::to_string(entry); }

// Built once, on the first call, and not changed afterwards, so indexes and pointers into it stay
// good. Its order is the order of the text: to_toml and diff pair keys with values by index, and
// to_toml starts a new heading whenever the table name changes, so the keys of one table must stay
// together.
std::vector<Key>& all_keys() {
  static std::vector<Key> all = [] {
    std::vector<Key> v;
    auto add_field = [&v](const std::string& table, std::uint8_t m, std::uint8_t sub) {
      // A field with a text buffer is typed; one for which typedfield gives null is chosen from a
      // list.
      const Kind kind = typedfield(m, sub) != nullptr ? Kind::typed : Kind::list;
      v.push_back(Key{table, label(m), kind, m, sub});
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
    // The row comes first in the pair, so comparing two pairs orders the fields by row and then by
    // column.
    auto place = [](std::uint8_t m) {
      int column = 0, row = 0;
      fieldposition(m, 0, 0, column, row);
      return std::pair{row, column};
    };
    // Being stable, the sort leaves fields with equal positions in the order of their field
    // numbers.
    std::stable_sort(options.begin(), options.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return place(a) < place(b); });
    for (std::uint8_t m : options) add_field("options", m, 0);

    v.push_back(Key{"pager", model_key, Kind::model});
    v.push_back(Key{"pager", array3_key(a3::carried_single), Kind::array3, 0, 0, a3::carried_single});
    for (int i = a3::carried_first; i <= a3::carried_last; ++i)
      v.push_back(Key{"pager", array3_key(i), Kind::array3, 0, 0, i});

    // Each offset goes with the mask of the bits that are carried. Whole bytes have FF; the three
    // added below share their byte with fields, so their masks cover just the bits that no field
    // owns.
    std::vector<std::pair<int, std::uint8_t>> carried;
    for (const Range& r : carried_bytes)
      for (int i = r.first; i <= r.last; ++i) carried.emplace_back(i, 0xFF);
    carried.emplace_back(times, carried_times);
    carried.emplace_back(msg_types, carried_msg_types);
    carried.emplace_back(repeat, carried_repeat);
    // Puts the shared bytes among the whole ones, so that the table runs by rising offset.
    std::sort(carried.begin(), carried.end());
    for (const auto& [offset, mask] : carried)
      v.push_back(Key{"carried", hex2(static_cast<unsigned>(offset)), Kind::carried, 0, 0, offset, mask});
    // Only typed keys get a width here, and the functions below read it for typed keys alone.
    for (Key& it : v)
      if (it.kind == Kind::typed) it.width = typedwidth(it.mode);
    return v;
  }();
  return all;
}

// A list value as the screen shows it, without the padding; a value beyond the table (which the
// data checks keep out of every file they pass) as "?" with its number.
std::string list_text(const Listfield& f, std::uint8_t row) {
  // The number is checked before it is used, as a row beyond the table would read past its end.
  // Rows lie f.width bytes apart, so row 2 begins at 2 * f.width.
  if (row >= f.rows) return "? (" + std::to_string(row) + ")";
  return trimmed(f.table + row * f.width);
}

// A model number character is one the pager's code for it gives back unchanged.
bool model_char(char c) {
  // The second character is fixed at '0', so the answer depends on c alone. A character that came
  // back changed would be stored as one model number and shown as another.
  const char pair[2] = {c, '0'};
  return dadp_modelnum(dpda_modelnum(pair), 'H') == c;
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The Length a folder of all the slots shows: 100 has no two digits, and the codec writes ":0".
// Field editing cannot type it, but a file holds it and a save keeps it.
std::string full_folder_length() {
  // dadp_pboxlength leaves its result in the folder's own field, so folder 0 is borrowed and its
  // length put back. Without that, merely asking for the allowed values would change the folder.
  char saved[sizeof pubbox[0].length];
  std::memcpy(saved, pubbox[0].length, sizeof saved);
  dadp_pboxlength(pbox_slots, 0);
  std::string full = pubbox[0].length;
  std::memcpy(pubbox[0].length, saved, sizeof saved);
  return full;
}

// Both limits are padded with zeros to the field's width, as a value must be typed: width 2 with 1
// and 99 gives "01-99".
std::string number_range(int width, int low, int high) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*d-%0*d", width, low, width, high);
  return b;
}

}  // namespace

const std::vector<Key>& all() { return all_keys(); }

// The table name is needed as well, since every address and every folder has the same field
// numbers. The test of the kind keeps out model, array and carried keys, which stand for no field
// and whose mode could otherwise match by chance. Gives -1 when there is no such key.
int find(const std::string& table, std::uint8_t fieldmode) {
  const auto& keys = all();
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].table == table && keys[i].mode == fieldmode &&
        (keys[i].kind == Kind::typed || keys[i].kind == Kind::list))
      return static_cast<int>(i);
  return -1;
}

// Tries both spellings of each key, so a label with spaces is found with or without its quotes.
// The pointer leads into the table of all() and stays good; it is null for an unknown key.
const Key* named(const std::string& written) {
  for (const Key& k : all())
    if (dotted(k) == written || k.table + "." + k.label == written) return &k;
  return nullptr;
}

std::string dotted(const std::string& table, const std::string& label) {
  return table + "." + (bare_key(label) ? label : toml_string(label));
}

std::string dotted(const Key& k) { return dotted(k.table, k.label); }

// Reads the editor's current state and not a file, so the state must have been loaded and decoded
// first. Typed values keep their padding, while list values lose it.
std::string value(const Key& it) {
  switch (it.kind) {
    case Kind::typed: return std::string(typedfield(it.mode, it.sub), static_cast<std::size_t>(it.width));
    case Kind::list: {
      const Listfield f = listfield(it.mode, it.sub);
      return list_text(f, *f.item);
    }
    case Kind::model: return modelnum;
    case Kind::array3: return rarray3[it.index] != 0 ? "1" : "0";  // as the encoder copies it
    // Shows only the carried bits: with mask F0 a byte AB gives "A0", since the low half belongs
    // to fields.
    case Kind::carried: return hex2(databufin[it.index] & it.mask);
  }
  return {};
}

std::vector<std::string> values() {
  std::vector<std::string> v;
  for (const Key& k : all()) v.push_back(value(k));
  return v;
}

// Leaves out rows that listoffers refuses. value can still show such a row when a file holds it,
// but assign does not take it.
std::vector<std::string> offered(const Key& it) {
  std::vector<std::string> rows;
  const Listfield f = listfield(it.mode, it.sub);
  for (std::uint8_t r = 0; r < f.rows; ++r)
    if (listoffers(it.mode, r)) rows.push_back(list_text(f, r));
  return rows;
}

namespace {

// These two are free text. They alone are padded when short, and they are not put into upper case.
bool keeps_letter_case(const Key& k) {
  return k.kind == Kind::typed && (k.mode == field::folder_title || k.mode == field::hello_message);
}

std::string upper_case(std::string s) {
  for (char& c : s) c = letter_case::upper(c);
  return s;
}

}  // namespace

std::string allowed(const Key& it) {
  switch (it.kind) {
    case Kind::typed: {
      const int width = it.width;
      if (it.mode == field::lcd_hold_time) return number_range(width, 0, holdtime_max);
      if (it.mode == field::lcd_contrast_base) return number_range(width, contbase_min, contbase_max);
      if (it.mode == field::folder_length) {  // any count of slots its digits spell but 0
        // The highest count that the digits can spell: with width 2, most becomes 100 and the
        // range reads 01-99. The count of all slots has a spelling of its own and is named after
        // it.
        int most = 1;
        for (int i = 0; i < width; ++i) most *= 10;
        return number_range(width, 1, most - 1) + ", or " + full_folder_length() + " for all " +
               std::to_string(pbox_slots) + " slots";
      }
      // Asks the same acceptschar that assign asks, so what a message offers and what is accepted
      // cannot drift apart.
      const std::string each = characters([&it](char c) { return acceptschar(it.mode, c); });
      if (keeps_letter_case(it))
        return "at most " + std::to_string(width) + " characters (padded with spaces), each " + each;
      return std::to_string(width) + " characters, each " + each;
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


// Only adjusts the text and never refuses it; assign does the refusing. When rule is given it is
// set to a constant text naming the adjustment, or to null when the text was kept as it was.
std::string as_stored(const Key& k, const std::string& text, const char** rule) {
  const char* why = nullptr;
  std::string s = text;
  if (keeps_letter_case(k)) {
    // Only a short text is changed. One that is too long passes unchanged, and assign then refuses
    // it by its length instead of cutting it.
    if (s.size() < static_cast<std::size_t>(k.width)) {
      s.resize(static_cast<std::size_t>(k.width), ' ');
      why = "padded with spaces to the field's characters, as the screen shows it";
    }
  } else if (k.kind == Kind::list) {
    // A text that fits no offered row even with letter case ignored stays as it is, and assign
    // refuses it.
    const Listfield f = listfield(k.mode, k.sub);
    for (std::uint8_t r = 0; r < f.rows; ++r)
      if (listoffers(k.mode, r) && list_text(f, r) != s && letter_case::same_folded(list_text(f, r), s)) {
        s = list_text(f, r);
        why = "in the letter case of the list";
      }
  } else if (upper_case(s) != s) {
    s = upper_case(s);
    why = "letters in upper case, as the editor types them";
  }
  if (rule != nullptr) *rule = why;
  return s;
}

// Checks everything before it writes, so a false answer leaves the state as it was. It changes the
// read side and the fields only; no file bytes are built here.
bool assign(const Key& it, const std::string& given_text) {
  const std::string text = as_stored(it, given_text, nullptr);
  switch (it.kind) {
    case Kind::typed: {
      char* item = typedfield(it.mode, it.sub);
      const auto width = static_cast<std::size_t>(it.width);
      if (text.size() != width) return false;
      // The full length is let past the checks below, since it is not made of digits that field
      // editing would take.
      const bool full = it.mode == field::folder_length && text == full_folder_length();
      if (!full) {
        for (char c : text)
          if (!acceptschar(it.mode, c)) return false;
        // Serves as the reader of digits for all three number fields. It runs for every typed key,
        // but its result counts only in the three tests that follow.
        const int n = dpda_lcdholdtime(text.c_str(), static_cast<std::uint8_t>(width));
        if (it.mode == field::lcd_hold_time && n > holdtime_max) return false;
        if (it.mode == field::lcd_contrast_base && (n < contbase_min || n > contbase_max)) return false;
        if (it.mode == field::folder_length && n == 0) return false;  // the correction makes it 01
      }
      std::memcpy(item, text.data(), width);
      return true;
    }
    case Kind::list: {
      const Listfield f = listfield(it.mode, it.sub);
      // The field stores the row's number and not its text, so the row is looked up among those
      // offered.
      for (std::uint8_t r = 0; r < f.rows; ++r)
        if (listoffers(it.mode, r) && list_text(f, r) == text) {
          *f.item = r;
          return true;
        }
      return false;
    }
    case Kind::model:
      if (text.size() != sizeof modelnum - 1 || !std::all_of(text.begin(), text.end(), model_char))
        return false;
      // Replaces the characters only; the closing zero of modelnum stays, and value needs it to
      // read the text back.
      std::memcpy(modelnum, text.data(), text.size());
      return true;
    case Kind::array3:
      if (text != "0" && text != "1") return false;
      rarray3[it.index] = text == "1" ? 1 : 0;
      return true;
    case Kind::carried: {
      if (text.size() != 2 || !hex_digit(text[0]) || !hex_digit(text[1])) return false;
      // The digits were checked above, so the conversion cannot fail and the number fits a byte.
      const auto bits = static_cast<std::uint8_t>(std::stoi(text, nullptr, 16));
      // Bits outside the mask are refused, not dropped: with mask F0, "31" is an error and "30" is
      // taken.
      if ((bits & ~it.mask) != 0) return false;
      // Keeps the bits that fields own and replaces the rest: byte AB with mask F0 and text "30"
      // gives 0B | 30 = 3B.
      databufin[it.index] = static_cast<std::uint8_t>((databufin[it.index] & ~it.mask) | bits);
      return true;
    }
  }
  return false;
}

// Names an offset in the file for messages. Offsets before file_array1 are image bytes in hex;
// from there on the decoder arrays follow one another, numbered from 1 with entries from 0, so
// file_array1 + array_bits + 5 is "decoder array 2 entry 5".
std::string place_name(int offset) {
  if (offset < file_array1) return "byte " + hex2(static_cast<unsigned>(offset));
  const int a = (offset - file_array1) / array_bits;
  return "decoder array " + std::to_string(a + 1) + " entry " +
         std::to_string((offset - file_array1) % array_bits);
}

}  // namespace textkeys
