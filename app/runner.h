// What k40eedi and k40eedi-sim do alike once each has its own hardware: read the command line,
// then run a batch command or the program in the terminal, and report a stop. Each program's
// main adds only its options and its adapter (the parallel port, or the simulated pager).
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/backup.h"
#include "app/batch.h"
#include "app/batch_run.h"
#include "app/outcomes.h"
#include "app/program.h"
#include "app/stop.h"
#include "console/platform.h"
#include "console/terminal.h"

namespace k40 {

// Reads the command line with `line` (the program's options, into `options`, and the batch
// options, into `batch`). Returns the exit status when the program ends here (a usage error,
// --help, --version), or -1 to go on.
template <typename Line, typename Options>
int read_command_line(const Line& line, int argc, char* argv[], Options& options,
                      BatchOptions& batch) {
  add_batch_options(*line, batch);
  std::string e = line->parse(argc, argv, options);
  if (e.empty()) e = check_batch_options(batch, options.program_argc(), options.program_argv());
  if (!e.empty()) {
    std::fputs(line->usage_error(e).c_str(), stderr);
    return 2;
  }
  if (options.help || options.version) {
    std::fputs((options.help ? line->help() : line->version()).c_str(), stdout);
    return 0;
  }
  return -1;
}

// Runs `program` on the adapter `port` timed by `clock`: the batch command when one is given,
// else the program in the terminal with the program's own command line (argc, argv) and the file
// of --load; once the terminal has closed, each failed transfer or save of the run is listed.
// `finish` (may be null) runs once the program is done and the terminal closed, before a stop is
// reported; it returns 0 when it kept what it had to, else the exit status that a 0 becomes (a
// file error, or a pager that another program took). `wrap` (may be empty) puts a front end of
// the adapter's own around the terminal (the FT232H's sends what it holds before the screen is
// shown or a key read).
using FrontendWrap = std::function<std::unique_ptr<platform::Frontend>(platform::Frontend&)>;
inline int run_program(const char* program, const BatchOptions& batch, int argc, char* argv[],
                       platform::PortBackend* port, platform::Clock* clock, int (*finish)(),
                       const FrontendWrap& wrap = {}) {
  const auto finished = [finish](int status) {
    const int lost = finish == nullptr ? 0 : finish();
    return lost != 0 && status == 0 ? lost : status;
  };
  // What each write replaces is kept, in batch commands and under the screen alike.
  const BackupsInstalled backups(batch, program);
  if (batch.batch()) {
    platform::install(nullptr, port, clock);
    return finished(run_batch(batch, program));
  }
  load_at_start(batch);
  start_outcome_record();
  // A stop brings the adapter to rest inside k40::run; the terminal is restored when it goes out
  // of scope.
  Ending ending;
  try {
    auto terminal = platform::open_terminal();
    const std::unique_ptr<platform::Frontend> wrapped = wrap ? wrap(*terminal) : nullptr;
    platform::install(wrapped ? wrapped.get() : terminal.get(), port, clock);
    ending = run(argc, argv);
    if (!ending.stopped) terminal->present();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    ending.status = 1;
  }
  platform::install(nullptr, port, clock);
  backups.tell_failures(program);
  const int status = finished(ending.status);
  // What the screen showed of the transfers and saves that failed, and of one that a stop cut
  // off before the user had seen it.
  for (const std::string& line : outcome_lines(ending.stopped))
    std::fprintf(stderr, "%s: %s\n", program, line.c_str());
  if (const std::string m = stop_message(ending); !m.empty())
    std::fprintf(stderr, "%s: %s\n", program, m.c_str());
  return status;
}

}  // namespace k40
