// The series' inputs before the first pager: each file read within its limit, and the list's
// rows built on the template by k40eedi-cfg set's rules, every row checked before any pager is
// touched.
#include <cstring>
#include <string>
#include <vector>

#include "40VK/config.h"
#include "40VK/image.h"
#include "40VK/sequence.h"
#include "app/backup.h"
#include "app/cfgtext.h"
#include "app/csv.h"
#include "app/series_parts.h"

namespace k40::series {

Read read_capped(const std::string& name, std::size_t limit, platform::Beyond beyond) {
  platform::Input in = platform::read_input(name, limit, beyond);
  if (!in.error.empty()) return {std::nullopt, in.error};
  return {std::move(in.text), {}};
}

std::string why_unreadable(const std::string& name) {
  const std::string why = platform::read_refusal(name);
  return !why.empty() ? why : "cannot read " + name;
}

std::string sha256_hex(const std::string& s) {
  return k40::sha256_hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

bool build_rows(Run& run, const Bytes& base, const std::string& list, Series& s) {
  const BatchOptions& o = run.options;
  const csv::Parsed parsed = csv::parse(list);
  if (!parsed.error.empty()) {
    run.say(o.units + " " + parsed.error + "; no pager was touched. Write it as CSV (RFC 4180)");
    return false;
  }
  if (parsed.records.empty()) {
    run.say(o.units + " is empty; no pager was touched. Give a header of keys and a row per pager");
    return false;
  }
  const csv::Record& head = parsed.records.front();
  for (const std::string& key : head.fields) {
    const textkeys::Key* k = textkeys::named(key);
    if (k == nullptr) {
      run.say(o.units + " line " + std::to_string(head.line) + ": no key " + textkeys::given(key) +
              "; no pager was touched. Name the keys as k40eedi-cfg show does (address.1.PN)");
      return false;
    }
    const std::string name = textkeys::dotted(*k);
    for (const std::string& seen : s.keys)
      if (seen == name) {
        run.say(o.units + " line " + std::to_string(head.line) + ": the key " + name +
                " is given twice; no pager was touched. Give each key one column");
        return false;
      }
    s.keys.push_back(name);
  }
  if (parsed.records.size() == 1) {
    run.say(o.units + " has no rows; no pager was touched. Give a row of values per pager");
    return false;
  }
  // The addresses the list sets, for the test that no two rows give one (addresses kept from the
  // template, such as a brigade's shared group addresses, are not compared).
  struct Given {
    std::string pn, key;
    int row, line;
  };
  std::vector<Given> given;
  for (std::size_t r = 1; r < parsed.records.size(); ++r) {
    const csv::Record& rec = parsed.records[r];
    const std::string at = o.units + " line " + std::to_string(rec.line);
    if (rec.fields.size() != s.keys.size()) {
      run.say(at + ": " + std::to_string(rec.fields.size()) + " values for " +
              std::to_string(s.keys.size()) +
              " keys; no pager was touched. Give one value per key");
      return false;
    }
    Row row;
    row.number = static_cast<int>(r);
    row.line = rec.line;
    row.cells = rec.fields;
    std::vector<std::string> assignments, wheres, shown;
    for (std::size_t c = 0; c < s.keys.size(); ++c) {
      if (rec.fields[c].empty()) continue;  // the template's value stays
      assignments.push_back(s.keys[c] + "=" + rec.fields[c]);
      wheres.push_back(at);
      shown.push_back(s.keys[c] + "=" + rec.fields[c]);
    }
    const cfgtext::Built built = cfgtext::with_changes(base, o.write_each, assignments, wheres);
    if (!built.ok) {
      run.say(built.error + "; no pager was touched. Correct the row and start again");
      return false;
    }
    for (const std::string& note : built.notes) run.say("note: " + note);
    row.file = built.file;
    // What a write sends: the row's configuration decoded and built again, as the write does.
    textkeys::start_with(row.file);
    conv_databufin();
    seq_build();
    const Bytes sent = textkeys::write_side();
    row.sent = sha256_hex(sent.data(), sent.size());
    // The log holds every value sent: a cell left empty is logged as the template's value.
    for (std::size_t c = 0; c < s.keys.size(); ++c)
      if (row.cells[c].empty()) row.cells[c] = textkeys::value(*textkeys::named(s.keys[c]));
    row.shown = textkeys::join(shown, ", ");
    for (std::size_t c = 0; c < s.keys.size(); ++c)
      for (int a = 0; a < 4; ++a)
        if (!rec.fields[c].empty() && s.keys[c] == "address." + std::to_string(a + 1) + ".PN")
          given.push_back({std::string(address[a].pn, strnlen(address[a].pn, 7)), s.keys[c],
                           row.number, row.line});
    s.rows.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < given.size(); ++i)
    for (std::size_t j = i + 1; j < given.size(); ++j)
      if (given[i].pn == given[j].pn && given[i].row != given[j].row) {
        run.say(o.units + " lines " + std::to_string(given[i].line) + " and " +
                std::to_string(given[j].line) + ": rows " + std::to_string(given[i].row) + " and " +
                std::to_string(given[j].row) + " give the same address " + given[i].pn + " (" +
                given[i].key + ", " + given[j].key +
                "); no pager was touched. Give each pager addresses of its own");
        return false;
      }
  return true;
}

}  // namespace k40::series
