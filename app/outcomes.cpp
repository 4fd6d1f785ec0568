// The record of a run's outcomes (app/outcomes.h).
#include "app/outcomes.h"

#include <cstdint>

#include "40VK/command.h"
#include "40VK/file.h"
#include "app/program.h"
#include "app/readback.h"
#include "console/safe_write.h"

namespace k40 {

namespace {

struct Told {
  std::string line;
  bool failure;
};
std::vector<Told> told;
bool last_seen = true;  // the user has pressed a key since the last outcome

// The text is built at once from in5001, filepath and the compared buffers, so a later change to
// any of them does not alter a line already recorded.
void note(std::uint8_t o) {
  const std::string what = in5001 != 0 ? "5001 F1 write" : "F1 write";
  switch (o) {
    case outcome::seen:
      last_seen = true;
      return;
    case outcome::verified:
      told.push_back({what + ": ok!: written and verified", false});
      break;
    case outcome::failed:
      told.push_back(
          {what + ": fail!: " + (in5001 != 0 ? arrays_cause() : readback_cause()), true});
      break;
    case outcome::saved:
      told.push_back({std::string("F3 save: ok!: saved to ") + filepath, false});
      break;
    case outcome::write_file_error:
      told.push_back({std::string("F3 save: write file error!: cannot write ") + filepath + ": " +
                          platform::save_failure(),
                      true});
      break;
    default:
      return;
  }
  // Reached only by codes that stored a line; an unknown code has returned above and leaves the
  // flag as it was.
  last_seen = false;
}

}  // namespace

void start_outcome_record() {
  told.clear();
  last_seen = true;
  outcome_told = note;
}

std::vector<std::string> outcome_lines(bool interrupted) {
  std::vector<std::string> lines;
  for (const Told& t : told)
    if (t.failure) lines.push_back(t.line);
  // A failure at the back is already listed by the loop, so only a success is added here. A fail,
  // a key, an ok and then Ctrl-C give two lines; with another key after the ok, just the fail.
  if (interrupted && !last_seen && !told.empty() && !told.back().failure)
    lines.push_back(told.back().line);
  return lines;
}

}  // namespace k40
