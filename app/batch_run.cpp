// The batch commands' run: the editor's state started as its start-up does, the command that the
// options give on the run's context, and its end (SIGINT as Ctrl-C, a stop signal said, the
// adapter at rest).
#include "app/batch_run.h"

#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "40VK/config.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/batch_steps.h"
#include "app/run_context.h"
#include "app/series.h"
#include "app/speeds.h"
#include "app/stop.h"
#include "console/platform.h"
#include "console/stop.h"

namespace k40 {

namespace {

// The commands, in the order they are looked for; `backup` names the command in the backups'
// index, for those that write.
struct Command {
  std::string BatchOptions::*file;
  int (*run)(Run&);
  const char* backup;
};
const Command commands[] = {
    {&BatchOptions::write, write_command, "--write "},
    {&BatchOptions::read, read_command, nullptr},
    {&BatchOptions::verify, verify_command, nullptr},
    {&BatchOptions::restore, restore_command, "--restore "},
    {&BatchOptions::write_each, write_each_command, "--write-each "},
    {&BatchOptions::read_each, read_each_command, nullptr},
};

const Command* command_of(const BatchOptions& o) {
  for (const Command& c : commands)
    if (!(o.*c.file).empty()) return &c;
  return nullptr;
}

// The batch commands read no keys. A stop signal is noticed at the next port write or in the
// delay that runs (console/stop.h) and ends the command there, with the adapter brought to rest;
// SIGINT is told there, and the command stops once its transfer has ended.
class NoKeys : public platform::Frontend {
 public:
  std::uint16_t read_key() override { throw std::logic_error("a batch command reads no keys"); }
  bool key_ready() override { return false; }
};

}  // namespace

int run_batch(const BatchOptions& o, const char* program, std::FILE* out, std::FILE* err,
              bool err_is_terminal) {
  Run run(o, program, out, err, err_is_terminal, platform::port(), platform::clock());
  NoKeys no_keys;
  platform::install(&no_keys, &run.port, &run.clock);
  platform::catch_stop_signals();
  platform::tell_interrupt(Run::say_interrupted);
  Ending ending;
  try {
    ending = run_guarded([&run, &o] {
      if (run.interrupted_here()) return interrupted_status;
      // The editor's start-up: the adapter at rest at speed 0, then the defaults and the speed.
      reset_5001();
      release_pin();
      initram();
      if (!o.speed.empty()) syncdelay = static_cast<std::uint8_t>(speed_row(o.speed));
      const Command* command = command_of(o);
      if (auto* keeper = dynamic_cast<FolderKeeper*>(platform::backup_keeper()))
        keeper->set_command(command != nullptr && command->backup != nullptr
                                ? command->backup + o.*command->file
                                : std::string());
      const int status = command != nullptr ? command->run(run) : batch_status::refused;
      reset_5001();
      return status;
    });
  } catch (const std::exception& e) {
    // A fault of the program itself (an FT232H transfer whose replay differs from its
    // recording): run_guarded has put the lines to rest; the pager work counts as failed.
    run.end_progress_line();
    run.say(std::string(e.what()) + "; the adapter's lines are at rest");
    ending.status = batch_status::pager_failed;
  }
  // Whatever the transfer ended in, SIGINT ends the program as Ctrl-C does.
  if (!ending.stopped && run.interrupted_here()) ending.status = interrupted_status;
  run.end_progress_line();
  if (ending.stopped) run.say(stop_message(ending));
  platform::tell_interrupt(nullptr);
  platform::release_stop_signals();
  const int status = ending.status;
  platform::install(nullptr, &run.port, &run.clock);
  return status;
}

int run_batch(const BatchOptions& options, const char* program) {
  return run_batch(options, program, stdout, stderr, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace k40
