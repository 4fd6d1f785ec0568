// The report of the editor's checks of a loaded file: the checksum test, and each data check
// with what it corrected, as chkdata's record of its corrections tells it.
#include <algorithm>

#include "40VK/check.h"
#include "40VK/command.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "PCF5001/pcf5001.h"
#include "app/cfgtext.h"
#include "app/keys.h"
#include "app/program.h"

namespace cfgtext {

namespace {

using namespace layout;
using namespace textkeys;

// The data checks as the report names them, in chkdata's order.
const char* const check_names[] = {
    "character set",   "menu language",  "LCD contrast base", "display types", "repeat call check",
    "hello message",   "Chinese header", "English header",    "clear header",  "folder titles",
    "folder slot table", "reception time", "call end",
};
static_assert(sizeof check_names / sizeof check_names[0] == correction::count);

// What one data check changed: the keys whose values differ when only its corrections are made
// to the file, or, for bytes no key shows, the bytes themselves.
std::vector<Change> changes_of(std::uint8_t check, const std::vector<Correction>& made,
                               const Bytes& before) {
  std::vector<Correction> own;
  for (const Correction& m : made)
    if (m.check == check) own.push_back(m);
  std::vector<Change> changes;
  if (own.empty()) return changes;
  Bytes partial = before;
  for (const Correction& m : own) partial[m.place] ^= static_cast<std::uint8_t>(m.was ^ m.now);
  const std::vector<Entry> was = entries(before), is = entries(partial);
  for (std::size_t k = 0; k < was.size(); ++k)
    if (was[k].value != is[k].value)
      changes.push_back({dotted(was[k]), toml_string(was[k].value), toml_string(is[k].value)});
  if (!changes.empty()) return changes;
  std::stable_sort(own.begin(), own.end(),
                   [](const Correction& a, const Correction& b) { return a.place < b.place; });
  for (const Correction& m : own) changes.push_back({place_name(m.place), hex2(m.was), hex2(m.now)});
  return changes;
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
  // The record, before the decoding below starts the program afresh and clears it.
  const std::vector<Correction> made(corrections, corrections + correction_count);
  for (std::uint8_t check = 0; check < correction::count; ++check) {
    CheckResult r;
    r.name = check_names[check];
    r.changes = changes_of(check, made, file);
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

}  // namespace cfgtext
