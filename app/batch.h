// The batch commands: a configuration file written to the pager, the pager read into a file, or
// the pager compared with a file, without the screen. They run the editor's own sequences (its
// load with the data checks, its write with the read-back check, its read, its save), so that a
// batch write leaves the pager exactly as F4 and then F1 in the editor would. This header holds
// their options; app/batch_run.h runs them.
#pragma once

#include <string>

#include "console/command_line.h"

namespace k40 {

struct BatchOptions {
  std::string write, read, verify;  // the file of each command; empty when not given
  // A series of pagers (app/series.h): one configuration written to each with the values of a
  // row of `units`, each pager recorded in `log`; `resume` goes on from the log.
  std::string write_each, units, log;
  bool resume = false;
  std::string read_each;  // a folder: each pager connected read and saved there as NNN.CFG
  std::string restore;    // a backup (app/backup.h) written back exactly as it is
  // Where the backups of what each write replaces go (app/backup.h), or none at all; these serve
  // the editor's and the array programmer's F1 as well.
  std::string backup_dir;
  bool no_backup = false;
  std::string port_name;  // the port in the backups' index, as the program names it
  // The simulated bench: whether it has no more pagers to connect.
  bool (*pagers_used_up)() = nullptr;
  // The simulated bench: the pager connected stored in its file now, after its write and before
  // the log records it. Empty, else what could not be written.
  std::string (*pager_written)() = nullptr;
  std::string load;   // not a batch command: the editor starts with this file loaded
  std::string speed;  // "Program speed" by its text; empty: the default (5001: High 1)
  bool accept = false;  // take data that the checks correct, as the editor's 'Y' does
  bool force = false;   // --read may replace an existing file
  // --check-adapter (app/adapter_check.h), each step on a timer of step_ms where not 0. Not a
  // batch command: the program runs the check itself, on its adapter with no pager.
  bool check_adapter = false;
  std::string step_ms;  // as given; step_milliseconds() reads it
  // --step-ms as a number, 1-60000; 0 where it is not given or is no such number.
  unsigned step_milliseconds() const {
    if (step_ms.empty() || step_ms.size() > 5 ||
        step_ms.find_first_not_of("0123456789") != std::string::npos)
      return 0;
    const unsigned long n = std::stoul(step_ms);
    return n <= 60000 ? static_cast<unsigned>(n) : 0;
  }
  bool batch() const {
    return !write.empty() || !read.empty() || !verify.empty() || !write_each.empty() ||
           !read_each.empty() || !restore.empty();
  }
};

// Exit statuses of a batch command.
namespace batch_status {
inline constexpr int done = 0;
inline constexpr int pager_failed = 1;  // no power, a read-back that differs, a pager that differs
inline constexpr int refused = 2;       // a usage or file error, data refused, an address refusal
}  // namespace batch_status

// Adds the options above to a program's command line (console/command_line.h), bound to
// `options`, with the exit statuses (app/exit_status.h) in the help text's footer.
void add_batch_options(platform::CommandLine& line, BatchOptions& options);

// Whether the options go together, given the program's own arguments (the array programmer's
// "5001" takes none of them). Returns an empty string, else what is wrong.
std::string check_batch_options(const BatchOptions& options, int argc, char** argv);

// The files of the commands, before the port or the pager is touched: an input (--write,
// --verify, --load) that exists but is not a regular file, and an output (--read) that the save
// would refuse (not a regular file, a folder that is missing or may not be written). Returns an
// empty string, else the line to print after the program's name; the exit status is then
// batch_status::refused.
std::string check_batch_files(const BatchOptions& options);

// A configuration file shorter than the 370 bytes of the layout (a text form, a cut copy): the
// line that says so, to come before what the checks find in it, since the editor's load reads
// the bytes it lacks as FF. Empty for a file of full length, or one whose size is unknown.
std::string short_file_note(const std::string& name);

// For --load: the editor, once started, loads the file. For --speed with the array programmer:
// the speed it runs at.
void load_at_start(const BatchOptions& options);

}  // namespace k40
