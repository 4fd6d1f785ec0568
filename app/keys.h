// The keys of a configuration as text: one table of every key, in the order show prints them,
// with its value as the screen shows it, the values it takes and how it is stored. k40eedi-cfg's
// show, diff, export, import and set and the batch command --verify all name and read the fields
// through it, so a field has one name and one rule wherever a program shows or takes it.
//
// A key reads and writes the editor's program-wide state: the decoded fields, and the read side
// (databufin, rarray3) for the bytes and entries no field owns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace textkeys {

using Bytes = std::vector<std::uint8_t>;

enum class Kind {
  typed,    // a typed field of the form
  list,     // a list field of the form
  model,    // the model number, which no page shows
  array3,   // an entry of decoder array 3 that no field owns
  carried,  // image bits that no field owns
};

struct Key {
  std::string table;  // "address.1", "folder.0", "options", "pager", "carried"
  std::string label;  // a screen label, or an offset in [carried]
  Kind kind;
  std::uint8_t mode = 0, sub = 0;  // the field, and its address or folder
  int index = 0;                   // the array 3 entry, or the image offset of carried bits
  std::uint8_t mask = 0xFF;        // the carried bits of that byte
  int width = 0;                   // the characters of a typed field
};

// Every key in text order: the addresses, the folders, page 3 in reading order, the pager's own
// entries, the carried bytes by offset.
const std::vector<Key>& all();
// The key of a field of a table, or -1.
int find(const std::string& table, std::uint8_t fieldmode);
// The key that `written` names: a dotted key as TOML writes it, or its table and label joined
// by a dot; nullptr for none.
const Key* named(const std::string& written);

std::string dotted(const std::string& table, const std::string& label);  // address.1."Message type"
std::string dotted(const Key& k);

// The value of a key as the screen shows it (a list value without its padding).
std::string value(const Key& k);
// The value of every key, in the order of all().
std::vector<std::string> values();
// The list values a key offers, as value() shows them.
std::vector<std::string> offered(const Key& k);
// What a key takes, for a refusal: "000-255", "\"PRIVATE\", \"PUBLIC\"", "7 characters, each 0-9".
std::string allowed(const Key& k);
// `text` as the key keeps it: a Title or Hello message shorter than its field padded with
// spaces (those two keep their letter case), a list value in the letter case of the list, the
// letters of any other value in upper case, as the editor types them. `rule` (when not null)
// is set to the rule that changed the text, or to null when the text stays as given.
std::string as_stored(const Key& k, const std::string& text, const char** rule);
// Stores `text` into the key as as_stored makes it, as field editing would; false, with nothing
// changed, when the field cannot hold it.
bool assign(const Key& k, const std::string& text);

// A place of the 370-byte file that no key names: "byte 05", "decoder array 3 entry 17".
std::string place_name(int offset);

// ---- The editor's state with a file on its read side ----

// The editor at its start (program_startvalues, initram), with `file` (370 bytes) on the read
// side as its load leaves it.
void start_with(const Bytes& file);
Bytes read_side();   // databufin and rarray1-rarray3 as a file
Bytes write_side();  // databufout and warray1-warray3 as a file

// ---- Texts ----

std::string hex2(unsigned v);  // "0A"
std::string join(const std::vector<std::string>& parts, const char* separator);
std::vector<std::string> split(const std::string& s, char at);
// A value as a TOML basic string, as show, diff and check print it. Bytes that are not printable
// ASCII (only a file's data before the checks correct them hold such) are shown as \u00NN.
std::string toml_string(const std::string& v);
// Text that a user gave, as a message shows it: its first 60 characters, then "…" when there
// are more, and each control character and each byte that is no UTF-8 as \xNN, so that a value
// of any length or content gives one readable line. `quotes` puts it in double quotes, with \"
// and \\ inside.
std::string given(const std::string& v, bool quotes = true);

}  // namespace textkeys
