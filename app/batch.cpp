// The batch options on a program's command line: the options themselves, whether they go
// together, and the files they name, checked before the port or the pager is touched. The
// commands run on the run context of app/run_context.h (app/batch_run.h).
#include "app/batch.h"

#include <filesystem>
#include <string>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/file.h"
#include "40VK/layout.h"
#include "app/exit_status.h"
#include "app/speeds.h"
#include "console/command_line.h"
#include "console/input_file.h"
#include "console/letter_case.h"
#include "console/safe_write.h"

namespace k40 {

namespace {
// syncdelay at program load, "High 1": the array programmer's speed unless --speed names another.
constexpr int programmer_speed = 0;
}  // namespace

// Only declares the options and binds each to its field. Which of them go together is for
// check_batch_options and what their files are for check_batch_files, so both have to run after
// the command line is parsed and before a command starts.
void add_batch_options(platform::CommandLine& line, BatchOptions& options) {
  const char* const group = "Without the screen";
  line.add_value("--write", options.write,
                 "load FILE with the editor's checks, write it to the\n"
                 "pager and read it back (as F4, then F1)",
                 "FILE", group);
  line.add_value("--read", options.read,
                 "read the pager with the editor's checks and save it to\n"
                 "FILE (as F2, then F3); an existing FILE stays unless\n"
                 "--force is given",
                 "FILE", group);
  line.add_value("--verify", options.verify,
                 "read the pager and compare it with what --write FILE\n"
                 "would send; the keys that differ go to standard output",
                 "FILE", group);
  line.add_value("--write-each", options.write_each,
                 "write FILE to a series of pagers, one after the other,\n"
                 "each with the values of a row of --units, each pager\n"
                 "recorded in --log",
                 "FILE", group);
  line.add_value("--read-each", options.read_each,
                 "read a series of pagers, one after the other, each saved\n"
                 "as FOLDER/NNN.CFG and recorded in --log",
                 "FOLDER", group);
  line.add_value("--restore", options.restore,
                 "write a backup back exactly as it is, bit for bit (a\n"
                 "configuration backup or an array backup), with the\n"
                 "read-back check",
                 "BACKUP", group);
  line.add_value("--units", options.units,
                 "the series' list (CSV): a header of keys as k40eedi-cfg\n"
                 "names them, one row of values per pager",
                 "LIST.csv", group);
  line.add_value("--log", options.log, "the series' record, one line per pager connected",
                 "LOG.csv", group);
  line.add_flag("--resume", options.resume,
                "go on with a series from its --log, leaving out the rows\n"
                "that were written and verified", group);
  line.add_flag("--accept", options.accept,
                "take data that fails the checks as the checks correct\n"
                "it, as the editor's answer Y does (a warning says so)", group);
  line.add_flag("--force", options.force, "let --read replace an existing FILE", group);
  // The two defaults in the help are built from default_syncdelay and programmer_speed, so the
  // text follows if either constant changes.
  line.add_value("--speed", options.speed,
                 "the \"Program speed\" of the transfer (default " +
                     speed_text(default_syncdelay) + "; for the array programmer, 5001, " +
                     speed_text(programmer_speed) + "): " + speed_list(),
                 "NAME", group);
  line.add_value("--backup-dir", options.backup_dir,
                 "keep the backup of what each write replaces in DIR\n"
                 "(default $XDG_STATE_HOME/k40eedi/backups)",
                 "DIR");
  line.add_flag("--no-backup", options.no_backup,
                "write without reading and keeping what the pager held");
  line.add_flag("--check-adapter", options.check_adapter,
                "check the adapter with no pager in it: the access, the\n"
                "power line, each output alone (for a meter), SDA looped\n"
                "back, the inputs live; Enter moves on",
                "The adapter");
  line.add_value("--step-ms", options.step_ms,
                 "with --check-adapter: each step for N ms instead of\n"
                 "until Enter (for an LED or a scope)",
                 "N", "The adapter");
  line.add_value("--load", options.load,
                 "start the editor with FILE loaded, with the checks and\n"
                 "prompts of F4",
                 "FILE");
  line.add_footer(
      std::string("Without the screen, progress and the result go to standard error.\n\n") +
      exit_status_help);
}

// Returns at the first rule broken, so one message comes out even when several rules are. The
// order matters: the count of commands comes first, and the rules after it may take it that at
// most one command is given.
std::string check_batch_options(const BatchOptions& o, int argc, char** argv) {
  // Each term is 0 or 1, so the sum counts the commands: --write A with --verify B gives 2 and is
  // refused. --load counts here although batch() leaves it out, and an option given with an empty
  // value counts as not given.
  const int commands = !o.write.empty() + !o.read.empty() + !o.verify.empty() + !o.load.empty() +
                       !o.write_each.empty() + !o.read_each.empty() + !o.restore.empty();
  if (commands > 1)
    return "give only one of --write, --read, --verify, --write-each, --read-each, --restore "
           "and --load";
  if (o.check_adapter && (commands > 0 || argc > 1))
    return "--check-adapter checks the adapter alone: give it without a command, a file or 5001";
  if (!o.step_ms.empty() && !o.check_adapter) return "--step-ms goes with --check-adapter";
  // step_milliseconds() returns 0 both for an option not given and for a bad number; as the text
  // is not empty here, 0 can only mean a bad one. "0", "60001" and "1e3" are refused, and so is
  // "000500" for its six characters, while "00500" passes as 500.
  if (!o.step_ms.empty() && o.step_milliseconds() == 0)
    return "--step-ms takes a number of milliseconds, 1 to 60000, not '" + o.step_ms + "'";
  if (commands == 1 && argc > 1 && argv[1] != nullptr && letter_case::same_folded(argv[1], "5001"))
    return "--write, --read, --verify, --write-each, --read-each, --restore and --load are for "
           "the pager editor, not the array programmer (5001); --restore takes an array backup "
           "without it";
  if (o.no_backup && !o.backup_dir.empty()) return "give --backup-dir or --no-backup, not both";
  if (!o.write_each.empty() && (o.units.empty() || o.log.empty()))
    return "--write-each needs --units LIST.csv and --log LOG.csv";
  if (!o.read_each.empty() && o.log.empty()) return "--read-each needs --log LOG.csv";
  // --units and --resume belong to --write-each alone, but --log is shared with --read-each, hence
  // its second condition: --read-each DIR --log L passes, --read F --log L does not. --resume
  // needs no test for its log, since --write-each without one was refused above.
  if (o.write_each.empty()) {
    if (!o.units.empty()) return "--units goes with --write-each";
    if (!o.log.empty() && o.read_each.empty()) return "--log goes with --write-each or --read-each";
    if (o.resume) return "--resume goes with --write-each";
  }
  const bool programmer = argc > 1 && argv[1] != nullptr && letter_case::same_folded(argv[1], "5001");
  // batch() is false for --load too, so --load F --accept is refused here, and so is --load F
  // --speed S: 5001 cannot stand beside --load at this point.
  if (!o.batch()) {
    if (o.accept) return "--accept goes with --write, --read, --verify or a series";
    // The array programmer has no field for the speed; the editor has its own on page 3.
    if (!o.speed.empty() && !programmer)
      return "--speed goes with --write, --read, --verify, a series or the array programmer "
             "(5001); the editor's Program speed is on its page 3";
  }
  if (o.force && o.read.empty()) return "--force goes with --read";
  // speed_row is negative for a name it does not know. load_at_start casts its result to eight
  // bits without a test of its own, where -1 would become 255, so an unknown name has to stop
  // here.
  if (!o.speed.empty() && speed_row(o.speed) < 0)
    return "unknown program speed '" + o.speed + "' (the speeds: " + speed_list() + ")";
  return {};
}

// Expects options that check_batch_options has passed. The inputs come first, then the log, then
// the output of --read; the first refusal is returned.
std::string check_batch_files(const BatchOptions& o) {
  for (const std::string* input : {&o.write, &o.verify, &o.load, &o.write_each, &o.units, &o.restore}) {
    // A missing input passes here and is left to the load, which reports it when it fails, as
    // load_checked does.
    if (input->empty() || platform::file_kind(input->c_str()) == platform::FileKind::missing) continue;
    if (std::string why = platform::read_refusal(*input); !why.empty())
      return why + "; nothing was done. Give the name of a configuration file";
  }
  // Tested before a series starts, so that no pager is written and then found to have no log to go
  // into.
  if (!o.log.empty())
    if (std::string why = platform::save_refusal(o.log); !why.empty())
      return why + "; no pager was touched. Give the name of a file in a folder you may write";
  // What follows concerns --read alone; the folder of --read-each is not looked at here.
  if (o.read.empty()) return {};
  // --force lifts only this test. The save_refusal below still applies, so a name that is a folder
  // is refused with --force as well. read_command makes both tests again just before it reads the
  // pager.
  if (!o.force && fileexist(o.read.c_str()) == 1)
    return o.read + " exists; nothing was read. Add --force to replace it";
  if (std::string why = platform::save_refusal(o.read); !why.empty())
    return why + "; nothing was read. Give the name of a file in a folder you may write";
  return {};
}

std::string short_file_note(const std::string& name) {
  std::error_code e;
  // The overload with an error code does not throw: a file that is missing or cannot be examined
  // sets e and gives no note, leaving the load to say what is wrong.
  const std::uintmax_t size = std::filesystem::file_size(name, e);
  // Only a shorter file gets the note: 369 bytes do, 370 or more do not.
  if (e || size >= static_cast<std::uintmax_t>(layout::file_size)) return {};
  return name + " is " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
         " long, not the " + std::to_string(layout::file_size) +
         " of a configuration file; the load reads the bytes it lacks as FF (a text form goes "
         "through k40eedi-cfg import)";
}

// Call it once the options have been checked and before the editor or the array programmer starts,
// since both settings are read from there on.
void load_at_start(const BatchOptions& options) {
  // startfile points into options.load and holds no copy, so the options must outlive its use and
  // load must not be changed meanwhile.
  startfile = options.load.empty() ? nullptr : options.load.c_str();
  // The array programmer changes no speed: it runs at the one it starts with, High 1 unless
  // --speed names another.
  if (!options.speed.empty()) syncdelay = static_cast<std::uint8_t>(speed_row(options.speed));
}

}  // namespace k40
