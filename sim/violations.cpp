/*
 * Keeps a capped list of violations and merges the lists of two chips into one text report.
 * write_violations() gets the text from violations_report(), which has add_line() format each
 * entry, and writes it through SafeWrite. add() does not sort, so the merge relies on entries
 * being added in time order.
 */
#include "sim/violations.h"

#include "console/safe_write.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace sim {

std::string violations_path(const std::string& trace_path) {
  const std::size_t slash = trace_path.find_last_of('/');
  const std::size_t dot = trace_path.find_last_of('.');
  // A dot counts only after the last slash: "runs.d/trace" has no extension and becomes
  // "runs.d/trace.violations.txt".
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? trace_path.substr(0, dot) : trace_path) + ".violations.txt";
}

void Violations::add(std::uint64_t t_ns, Violation::Kind kind, std::string text) {
  ++total_;
  // Past the cap the text is dropped while total_ still grows; that difference makes the report
  // mention the limit.
  if (list_.size() < kept_max) list_.push_back({t_ns, kind, std::move(text)});
}

void Violations::clear() {
  list_.clear();
  total_ = 0;
}

std::string duration_text(std::uint64_t ns) {
  char s[32];
  // 999999 ns gives "999.999 us", 1000000 ns gives "1.000 ms".
  if (ns < 1000000)
    std::snprintf(s, sizeof s, "%.3f us", static_cast<double>(ns) / 1e3);
  else
    std::snprintf(s, sizeof s, "%.3f ms", static_cast<double>(ns) / 1e6);
  return s;
}

namespace {

void add_line(std::string& out, const Violation& v, const char* chip, std::uint64_t origin_ns) {
  // An entry from before the origin shows as 0, as the unsigned subtraction would wrap.
  const std::uint64_t t = v.t_ns >= origin_ns ? v.t_ns - origin_ns : 0;
  char head[48];
  std::snprintf(head, sizeof head, "%12" PRIu64 " ns  %s  ", t, chip);
  out += head;
  out += v.text;
  out += '\n';
}

}  // namespace

std::string violations_report(const Violations& eeprom, const Violations& decoder,
                              std::uint64_t origin_ns) {
  const std::size_t total = eeprom.total() + decoder.total();
  std::string out = std::to_string(total) + (total == 1 ? " violation" : " violations");
  if (eeprom.total() > eeprom.list().size() || decoder.total() > decoder.list().size())
    out += "; the first " + std::to_string(Violations::kept_max) + " of each chip are listed";
  out += '\n';
  // Each list is in time order already; merged, the EEPROM's entry comes first at equal times.
  const auto& e = eeprom.list();
  const auto& d = decoder.list();
  std::size_t i = 0, j = 0;
  while (i < e.size() || j < d.size()) {
    // Testing j first keeps d[j] in range. Times 100, 300 for the EEPROM and 100, 200 for the
    // decoder come out as EEPROM 100, decoder 100, decoder 200, EEPROM 300.
    if (j == d.size() || (i < e.size() && e[i].t_ns <= d[j].t_ns))
      add_line(out, e[i++], "AT24C02", origin_ns);
    else
      add_line(out, d[j++], "PCF5001", origin_ns);
  }
  return out;
}

std::string write_violations(const std::string& path, const Violations& eeprom,
                             const Violations& decoder, std::uint64_t origin_ns) {
  const std::string text = violations_report(eeprom, decoder, origin_ns);
  platform::SafeWrite f;
  // The steps stop at the first failure, so a short write is never committed.
  if (!f.open(path) || std::fwrite(text.data(), 1, text.size(), f.stream()) != text.size() ||
      !f.commit(static_cast<off_t>(text.size())))
    return "cannot write the violations file '" + path + "': " + f.why();
  return {};
}

}  // namespace sim
