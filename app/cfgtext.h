// The text form of a configuration file and the editor's checks of it, as k40eedi-cfg shows and
// reads them. Every routine takes the bytes of a file (or a text) and returns text or bytes; none
// prints or touches a file, so each can be called on any input. They run the editor's own
// codecs, checks and encoder over the program-wide state, which each call puts back to its start
// (program_startvalues), so they are not for use while the editor runs. The keys and the rules
// of their values are those of app/keys.h; cfgread.cpp reads text, cfgwrite.cpp writes it,
// cfgcheck.cpp reports the checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cfgtext {

using Bytes = std::vector<std::uint8_t>;

// A file as the editor's load reads it: 370 bytes, 0xFF in place of the bytes a shorter file
// lacks, nothing after byte 369.
Bytes as_loaded(Bytes file);

// ---- The editor's checks of a loaded file ----

// What a data check corrects: a key of the text form (or the bytes no key shows) with the value
// found and the value it becomes.
struct Change {
  std::string what, found, becomes;
};

struct CheckResult {
  std::string name;
  bool passed = true;
  std::string detail;           // why a part of the checksum test failed
  std::vector<Change> changes;  // what a data check corrects
};

struct Checks {
  std::vector<CheckResult> checksum;  // the checksum, the fixed entries of decoder array 3
  std::vector<CheckResult> data;      // the data checks, in the order the editor runs them
  bool checksum_ok = true;
  bool data_ok = true;
  Bytes corrected;  // the file as the checks leave it: what the answer 'Y' takes
  bool passed() const { return checksum_ok && data_ok; }
  // The question the editor's load asks (msg::checksum_error or msg::data_error), 0 for none.
  std::uint8_t question() const;
};

Checks check(const Bytes& file);
std::string check_report(const Checks& checks);  // what `check` prints
// One line for each thing the checks found: a failed part of the checksum test, a correction.
std::vector<std::string> findings(const Checks& checks);

// ---- The text form ----

// One key of the text form: its table ("address.1", "folder.0", "options", "pager", "carried"),
// its key (a screen label, or an offset in [carried]) and its value as the screen shows it.
struct Entry {
  std::string table, key, value;
};

// The keys of a file in text order. The file's data must have passed the checks or be corrected.
std::vector<Entry> entries(const Bytes& file);
std::string dotted(const Entry& e);  // the key as TOML writes it: address.1."Message type"
std::string to_toml(const Bytes& file);
std::string to_json(const Bytes& file);
// One line for each key whose values differ: the key, the value in a, the value in b.
std::string diff(const Bytes& a, const Bytes& b);

// A 370-byte file built through the encoder, or why none was built.
struct Built {
  bool ok = false;
  Bytes file;
  std::string error;  // "where: what"; where is "SOURCE:LINE" or "argument N"
  // For each key whose value, as show prints it, is not the text given: where, the key, the
  // text, the value stored and the rule that stored it so.
  std::vector<std::string> notes;
};

// The file that a text gives. Keys it leaves out keep the editor's start values (and zero for
// the carried bytes and entries); `source` names the text in the errors.
Built from_toml(std::string_view text, std::string_view source);
// `file` (which must have passed the checks or be corrected) with assignments KEY=VALUE, where
// KEY is a dotted key (address.1.PN, options."LCD hold time") or its table and label joined by
// a dot (options.LCD hold time), and VALUE the value, in double quotes as TOML writes it or bare.
// `source` names the file in the errors about values that no assignment gave. A folder's Active
// follows the editor's rules: off switches the later folders off, and only the first inactive
// folder goes on, its length cut to the slots left (each noted in Built::notes).
// `wheres` (when given) names where each assignment came from, instead of "argument N".
Built with_changes(const Bytes& file, std::string_view source,
                   const std::vector<std::string>& assignments,
                   const std::vector<std::string>& wheres = {});

}  // namespace cfgtext
