// The batch commands over the editor's sequences. Each command starts the editor's state as the
// editor's start-up does, then runs the same routines as its commands: seq_load and the data
// checks of F4, seq_write of F1, seq_read and the checks of F2, seq_save of F3.
#include "app/batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "40VK/check.h"
#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/exit_status.h"
#include "app/keys.h"
#include "app/program.h"
#include "app/readback.h"
#include "app/serieslog.h"
#include "app/stop.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/input_file.h"
#include "console/safe_write.h"

namespace k40 {

namespace {

// ---- the command line ----

std::string trimmed(const char* text, std::size_t width) {
  std::string s(text, strnlen(text, width));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

constexpr int speed_count = sizeof text_syncdelay / sizeof text_syncdelay[0];
// syncdelay at program load, "High 1": the array programmer's speed unless --speed names another.
constexpr int programmer_speed = 0;

std::string speed_text(int row) { return trimmed(text_syncdelay[row], sizeof text_syncdelay[row]); }

// The row of text_syncdelay that `name` names, letter case aside; -1 for none.
int speed_row(const std::string& name) {
  for (int row = 0; row < speed_count; ++row)
    if (same_ignoring_case(name, speed_text(row))) return row;
  return -1;
}

std::string speed_list() {
  std::string s;
  for (int row = 0; row < speed_count; ++row) s += (row == 0 ? "" : ", ") + speed_text(row);
  return s;
}

// ---- what a batch command says ----

struct Report {
  const char* program = "k40eedi";
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool in_place = false;
  bool line_open = false;  // a progress line stands on a terminal without its newline
  const char* doing = "batch command";
  std::string differs;  // what a read-back found different
  bool arrays_only = false;  // the transfer leaves the EEPROM alone (an array backup's restore)
  const char* on_interrupt = nullptr;  // what SIGINT leads to from here, as told
  bool interrupt_told = false;
};
Report report;

void end_progress_line() {
  if (!report.line_open) return;
  std::fputs("\r\033[K", report.err);
  report.line_open = false;
}

// One line on the error stream, after the program's name.
void say(const std::string& line) {
  end_progress_line();
  std::fprintf(report.err, "%s: %s\n", report.program, line.c_str());
  std::fflush(report.err);
}

void progress(const char* stage_name) {
  if (report.in_place) {
    std::fprintf(report.err, "\r\033[K%s: %s: %s", report.program, report.doing, stage_name);
    report.line_open = true;
  } else {
    std::fprintf(report.err, "%s: %s: %s\n", report.program, report.doing, stage_name);
  }
  std::fflush(report.err);
}

// ---- SIGINT: as Ctrl-C in the editor, it lets a running transfer end ----

constexpr int interrupted_status = 128 + SIGINT;

const char* const interrupt_before = "interrupted: stopping before the pager is touched";
const char* const interrupt_write =
    "interrupted: stopping once the write and its read-back have ended";
const char* const interrupt_read =
    "interrupted: stopping once the read has ended; nothing will be saved";
const char* const interrupt_verify =
    "interrupted: stopping once the read has ended; nothing will be compared";
const char* const interrupt_after = "interrupted: stopping";

// Says once what SIGINT leads to: from the first check after it during a transfer, else from the
// command's own test of it.
void say_interrupted() {
  if (report.interrupt_told) return;
  report.interrupt_told = true;
  say(report.on_interrupt);
}

// A test between the steps of a command: true when SIGINT has come, which is then told.
bool interrupted_here() {
  if (!platform::interrupted()) return false;
  say_interrupted();
  return true;
}

void stage_shown(std::uint8_t s) {
  switch (s) {
    case stage::reset: progress("reset"); break;
    case stage::keep: progress("backup"); break;
    case stage::image: progress("image"); break;
    case stage::arrays: progress("arrays"); break;
    case stage::read_back: progress("read-back"); break;
    // Before the read side is restored.
    case stage::failed:
      report.differs = report.arrays_only ? arrays_cause() : readback_cause();
      break;
    default: break;
  }
}

// An editor message for the batch's own line: without its leading blank and its question.
std::string message_text(std::uint8_t commsg) {
  std::string s = message_words(commsg);
  if (const auto q = s.find(" Continue? (Y/N)"); q != std::string::npos) s.erase(q);
  return s;
}

// What the checks of data read or loaded found, as the editor's question says it.
std::string check_text(std::uint8_t found) {
  return message_text(found == readcheck::checksum_error ? msg::checksum_error : msg::data_error);
}

int no_power() {
  say(message_text(msg::no_power) +
      ": the adapter reports no supply for the pager; switch it on and try again");
  return batch_status::pager_failed;
}

// What the pager held could not be kept, so the write stopped before anything was written.
batch_steps::Written not_kept() {
  const platform::BackupKeeper* k = platform::backup_keeper();
  const std::string why = "write file error!: the backup of what the pager holds could not be "
                          "saved (" + (k != nullptr ? k->why() : std::string()) +
                          "); nothing was written to the pager";
  say(why + ". Give --backup-dir a folder you may write, or --no-backup to write without one");
  return {batch_status::refused, serieslog::result_no_backup, why};
}

int refused_address(std::uint8_t r, const char* outcome) {
  const int a = refusaladdress(r) + 1;
  const std::string which = r == encode::frames_12 || r == encode::frames_34
                                ? "addresses " + std::to_string(a) + " and " + std::to_string(a + 1)
                                : "address " + std::to_string(a);
  say(message_text(refusalmsg(r)) + " (" + which + "); " + outcome);
  return batch_status::refused;
}

// ---- the configuration, key by key, as k40eedi-cfg names it ----

struct Shown {
  std::string key, sent, held;
};

// The places of the image and the decoder arrays in which the pager differs from what was built,
// for a pager that differs in no key: the checksum, an entry the build derives or fixes.
std::vector<Shown> unnamed_differences() {
  std::vector<Shown> v;
  using namespace layout;
  for (int i = 0; i < image_size; ++i)
    if (databufin[i] != databufout[i])
      v.push_back({textkeys::place_name(file_image + i), textkeys::hex2(databufout[i]),
                   textkeys::hex2(databufin[i])});
  const std::uint8_t* sent[3] = {warray1, warray2, warray3};
  const std::uint8_t* held[3] = {rarray1, rarray2, rarray3};
  const int places[3] = {file_array1, file_array2, file_array3};
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < array_bits; ++i)
      if (sent[n][i] != held[n][i])
        v.push_back({textkeys::place_name(places[n] + i), textkeys::hex2(sent[n][i]),
                     textkeys::hex2(held[n][i])});
  return v;
}

// ---- the commands ----

// Data read or loaded into the configuration: the checks of F2 and F4, the decoding, and the
// folder test of F1 and F3. `whose` names the data in the messages; data that fail are refused
// with `status` unless `accept` takes them as corrected. Returns -1 to go on, else the status.
int take_read_side(const std::string& whose, bool accept, int status, const char* nothing) {
  if (const std::uint8_t found = chkreadside(); found != readcheck::passed) {
    if (!accept) {
      say(whose + ": " + check_text(found) + "; " + nothing +
          ". Add --accept to take the data as the checks correct it");
      return status;
    }
    say("warning: " + whose + ": " + check_text(found) +
        "; taking the data as the checks corrected it");
  }
  conv_databufin();
  if (chk_pboxlength() != 1) {
    if (!accept) {
      say(whose + ": the public folder lengths do not fit in the pager's 100 slots; " + nothing +
          ". Add --accept to correct them as the editor does");
      return status;
    }
    correct_pboxlength();
    say("warning: " + whose + ": the public folder lengths did not fit in 100 slots and were "
        "corrected");
  }
  return -1;
}

// The file into the configuration, as F4 takes it.
int load_checked(const std::string& file, bool accept) {
  errno = 0;
  if (seq_load(file.c_str()) != 1) {
    const int error = errno;
    const std::string why = platform::read_refusal(file);
    say("load file error!: " + (!why.empty() ? why : "cannot read " + file + ": " + std::strerror(error)));
    return batch_status::refused;
  }
  if (const std::string note = short_file_note(file); !note.empty()) say(note);
  return take_read_side(file, accept, batch_status::refused, "nothing was sent");
}

// The one call of seq_write: the configuration written and read back, with its progress; the
// line it ends with is said and returned.
batch_steps::Written written_and_said() {
  report.doing = "write";
  report.on_interrupt = interrupt_write;
  const Writeresult r = seq_write(stage_shown);
  report.on_interrupt = interrupt_after;
  if (r.outcome == transfer::no_power) return {no_power(), "no power", message_text(msg::no_power)};
  if (r.outcome == transfer::refused)
    return {refused_address(r.refusal, "nothing was sent"), "refused",
            message_text(refusalmsg(r.refusal))};
  if (r.outcome == transfer::not_kept) return not_kept();
  if (r.outcome == transfer::held)
    return {batch_status::done, serieslog::result_skipped,
            "the pager already holds what this write sends; nothing was written"};
  if (r.outcome == transfer::failed) {
    const std::string why = "fail!: " + report.differs;
    say(why);
    return {batch_status::pager_failed, "fail", why};
  }
  say("written and verified");
  return {batch_status::done, "ok", "written and verified"};
}

int write_command(const BatchOptions& o) {
  if (const int status = load_checked(o.write, o.accept); status >= 0) return status;
  if (interrupted_here()) return interrupted_status;
  return written_and_said().status;
}

int read_command(const BatchOptions& o) {
  const char* file = o.read.c_str();
  // Any entry at the name exists: a file that cannot be read, a link that leads nowhere, a FIFO.
  if (!o.force && fileexist(file) == 1) {
    say(o.read + " exists; nothing was read. Add --force to replace it");
    return batch_status::refused;
  }
  if (interrupted_here()) return interrupted_status;
  // What the save would refuse is refused before the pager is read (check_batch_files said so at
  // the start already; the folder may have changed since).
  if (const std::string why = platform::save_refusal(o.read); !why.empty()) {
    say(why + "; nothing was read. Give the name of a file in a folder you may write");
    return batch_status::refused;
  }
  report.doing = "read";
  report.on_interrupt = interrupt_read;
  if (seq_read(stage_shown) == transfer::no_power) return no_power();
  if (interrupted_here()) return interrupted_status;
  report.on_interrupt = interrupt_after;
  const int status = take_read_side("the pager's data", o.accept, batch_status::pager_failed,
                                    "nothing was saved");
  if (status >= 0) return status;
  if (const std::uint8_t r = seq_build(); r != encode::ok)
    return refused_address(r, "nothing was saved");
  if (seq_save(file) != 1) {
    say("write file error!: cannot write " + o.read + ": " + platform::save_failure());
    return batch_status::refused;
  }
  say("read and saved to " + o.read);
  return batch_status::done;
}

int verify_command(const BatchOptions& o) {
  if (const int status = load_checked(o.verify, o.accept); status >= 0) return status;
  if (const std::uint8_t r = seq_build(); r != encode::ok)
    return refused_address(r, "nothing was compared");
  // The keys as k40eedi-cfg show would print the file: its fields and its read side.
  const std::vector<std::string> sent = textkeys::values();
  if (interrupted_here()) return interrupted_status;
  report.doing = "verify";
  report.on_interrupt = interrupt_verify;
  if (seq_read(stage_shown) == transfer::no_power) return no_power();
  if (interrupted_here()) return interrupted_status;
  report.on_interrupt = interrupt_after;
  if (verifybuf() == 1 && cmp38(rarray1, warray1) == 1 && cmp38(rarray2, warray2) == 1 &&
      cmp38(rarray3, warray3) == 1) {
    say("verified: the pager holds what " + o.verify + " writes");
    return batch_status::done;
  }
  // The pager's data decoded as it is: the checks would change what is to be compared.
  backup_read_side();
  const std::uint8_t found = chkreadside();
  restore_read_side();
  conv_databufin();
  const std::vector<std::string> held = textkeys::values();
  const std::vector<textkeys::Key>& keys = textkeys::all();
  std::vector<Shown> differ;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (sent[i] != held[i]) differ.push_back({textkeys::dotted(keys[i]), sent[i], held[i]});
  if (differ.empty()) differ = unnamed_differences();
  end_progress_line();
  for (const Shown& d : differ)
    std::fprintf(report.out, "%s: file %s, pager %s\n", d.key.c_str(), textkeys::toml_string(d.sent).c_str(),
                 textkeys::toml_string(d.held).c_str());
  std::fflush(report.out);
  std::string why = std::to_string(differ.size()) + (differ.size() == 1 ? " key" : " keys");
  if (found != readcheck::passed) why += "; its data: " + check_text(found);
  say("the pager differs from " + o.verify + " in " + why);
  return batch_status::pager_failed;
}

// The most a backup holds: a configuration's 370 bytes, or the array programmer's three rows.
constexpr std::size_t backup_limit = 4096;

// --restore: a backup written back bit for bit, with no encoding and no checks, after the power
// test, with the read-back check, and with a backup of what it replaces.
int restore_command(const BatchOptions& o) {
  const platform::Input in = platform::read_input(o.restore, backup_limit, platform::Beyond::ignored);
  if (!in.error.empty()) {
    say(in.error + "; nothing was written. Give a backup file");
    return batch_status::refused;
  }
  const std::string& bytes = in.text;
  using namespace layout;
  const bool configuration = !in.longer && bytes.size() == static_cast<std::size_t>(file_size);
  const std::optional<std::vector<std::uint8_t>> bits =
      configuration || in.longer ? std::nullopt : arrays_of_text(bytes);
  if (!configuration && !bits) {
    say(o.restore + " is not a backup: neither the 370 bytes of a configuration file nor three "
        "rows of 38 digits 0 and 1; nothing was written");
    return batch_status::refused;
  }
  std::uint8_t* arrays[3] = {warray1, warray2, warray3};
  if (configuration) {
    std::memcpy(databufout, bytes.data() + file_image, image_size);
    for (int a = 0; a < 3; ++a)
      std::memcpy(arrays[a], bytes.data() + file_array1 + a * array_bits, array_bits);
  } else {
    for (int a = 0; a < 3; ++a) std::copy_n(bits->begin() + a * array_bits, array_bits, arrays[a]);
  }
  if (interrupted_here()) return interrupted_status;
  report.doing = "restore";
  report.arrays_only = !configuration;
  report.on_interrupt = interrupt_write;
  if (power_detect() == 0) return no_power();
  const transfer t = configuration ? seq_write_built(stage_shown) : seq_write_arrays(stage_shown);
  report.on_interrupt = interrupt_after;
  if (t == transfer::not_kept) return not_kept().status;
  if (t == transfer::failed) {
    say("fail!: the restore did not verify: " + report.differs);
    return batch_status::pager_failed;
  }
  say("restored " + o.restore + " and verified");
  return batch_status::done;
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

std::string check_batch_options(const BatchOptions& o, int argc, char** argv) {
  const int commands = !o.write.empty() + !o.read.empty() + !o.verify.empty() + !o.load.empty() +
                       !o.write_each.empty() + !o.read_each.empty() + !o.restore.empty();
  if (commands > 1)
    return "give only one of --write, --read, --verify, --write-each, --read-each, --restore "
           "and --load";
  if (o.check_adapter && (commands > 0 || argc > 1))
    return "--check-adapter checks the adapter alone: give it without a command, a file or 5001";
  if (!o.step_ms.empty() && !o.check_adapter) return "--step-ms goes with --check-adapter";
  if (!o.step_ms.empty() && o.step_milliseconds() == 0)
    return "--step-ms takes a number of milliseconds, 1 to 60000, not '" + o.step_ms + "'";
  if (commands == 1 && argc > 1 && argv[1] != nullptr && same_ignoring_case(argv[1], "5001"))
    return "--write, --read, --verify, --write-each, --read-each, --restore and --load are for "
           "the pager editor, not the array programmer (5001); --restore takes an array backup "
           "without it";
  if (o.no_backup && !o.backup_dir.empty()) return "give --backup-dir or --no-backup, not both";
  if (!o.write_each.empty() && (o.units.empty() || o.log.empty()))
    return "--write-each needs --units LIST.csv and --log LOG.csv";
  if (!o.read_each.empty() && o.log.empty()) return "--read-each needs --log LOG.csv";
  if (o.write_each.empty()) {
    if (!o.units.empty()) return "--units goes with --write-each";
    if (!o.log.empty() && o.read_each.empty()) return "--log goes with --write-each or --read-each";
    if (o.resume) return "--resume goes with --write-each";
  }
  const bool programmer = argc > 1 && argv[1] != nullptr && same_ignoring_case(argv[1], "5001");
  if (!o.batch()) {
    if (o.accept) return "--accept goes with --write, --read, --verify or a series";
    // The array programmer has no field for the speed; the editor has its own on page 3.
    if (!o.speed.empty() && !programmer)
      return "--speed goes with --write, --read, --verify, a series or the array programmer "
             "(5001); the editor's Program speed is on its page 3";
  }
  if (o.force && o.read.empty()) return "--force goes with --read";
  if (!o.speed.empty() && speed_row(o.speed) < 0)
    return "unknown program speed '" + o.speed + "' (the speeds: " + speed_list() + ")";
  return {};
}

std::string check_batch_files(const BatchOptions& o) {
  for (const std::string* input : {&o.write, &o.verify, &o.load, &o.write_each, &o.units, &o.restore}) {
    if (input->empty() || platform::file_kind(input->c_str()) == platform::FileKind::missing) continue;
    if (std::string why = platform::read_refusal(*input); !why.empty())
      return why + "; nothing was done. Give the name of a configuration file";
  }
  if (!o.log.empty())
    if (std::string why = platform::save_refusal(o.log); !why.empty())
      return why + "; no pager was touched. Give the name of a file in a folder you may write";
  if (o.read.empty()) return {};
  if (!o.force && fileexist(o.read.c_str()) == 1)
    return o.read + " exists; nothing was read. Add --force to replace it";
  if (std::string why = platform::save_refusal(o.read); !why.empty())
    return why + "; nothing was read. Give the name of a file in a folder you may write";
  return {};
}

int run_batch(const BatchOptions& o, const char* program, std::FILE* out, std::FILE* err,
              bool err_is_terminal) {
  report = Report{};
  report.program = program;
  report.out = out;
  report.err = err;
  report.in_place = err_is_terminal;
  report.on_interrupt = interrupt_before;

  NoKeys no_keys;
  platform::install(&no_keys, &platform::port(), &platform::clock());
  platform::catch_stop_signals();
  platform::tell_interrupt(say_interrupted);
  Ending ending;
  try {
    ending = run_guarded([&o] {
      if (interrupted_here()) return interrupted_status;
      // The editor's start-up: the adapter at rest at speed 0, then the defaults and the speed.
      reset_5001();
      release_pin();
      initram();
      if (!o.speed.empty()) syncdelay = static_cast<std::uint8_t>(speed_row(o.speed));
      if (auto* keeper = dynamic_cast<FolderKeeper*>(platform::backup_keeper()))
        keeper->set_command(!o.write.empty()        ? "--write " + o.write
                            : !o.restore.empty()    ? "--restore " + o.restore
                            : !o.write_each.empty() ? "--write-each " + o.write_each
                                                    : std::string());
      int status = batch_status::refused;
      if (!o.write.empty())
        status = write_command(o);
      else if (!o.read.empty())
        status = read_command(o);
      else if (!o.verify.empty())
        status = verify_command(o);
      else if (!o.restore.empty())
        status = restore_command(o);
      else if ((!o.write_each.empty() || !o.read_each.empty()) && o.series != nullptr)
        status = o.series(o);
      reset_5001();
      return status;
    });
  } catch (const std::exception& e) {
    // A fault of the program itself (an FT232H transfer whose replay differs from its
    // recording): run_guarded has put the lines to rest; the pager work counts as failed.
    end_progress_line();
    say(std::string(e.what()) + "; the adapter's lines are at rest");
    ending.status = batch_status::pager_failed;
  }
  // Whatever the transfer ended in, SIGINT ends the program as Ctrl-C does.
  if (!ending.stopped && interrupted_here()) ending.status = interrupted_status;
  end_progress_line();
  if (ending.stopped) say(stop_message(ending));
  platform::tell_interrupt(nullptr);
  platform::release_stop_signals();
  const int status = ending.status;
  platform::install(nullptr, &platform::port(), &platform::clock());
  return status;
}

int run_batch(const BatchOptions& options, const char* program) {
  return run_batch(options, program, stdout, stderr, ::isatty(STDERR_FILENO) == 1);
}

namespace batch_steps {
void say(const std::string& line) { k40::say(line); }
int load_checked(const std::string& file, bool accept) { return k40::load_checked(file, accept); }
Written write_configuration() { return written_and_said(); }
Written read_configuration(bool accept, const char* told) {
  report.doing = "read";
  report.on_interrupt = told;
  if (seq_read(stage_shown) == transfer::no_power) {
    report.on_interrupt = interrupt_after;
    return {no_power(), "no power", message_text(msg::no_power)};
  }
  report.on_interrupt = interrupt_after;
  const std::uint8_t* const arrays[3] = {rarray1, rarray2, rarray3};
  const std::string held = backup_bytes(databufin, arrays);
  const std::string held_sha256 =
      sha256_hex(reinterpret_cast<const std::uint8_t*>(held.data()), held.size());
  const std::string addresses = held_addresses(arrays);
  const int status = take_read_side("the pager's data", accept, batch_status::pager_failed,
                                    "nothing was saved");
  if (status >= 0)
    return {status, "fail", "the pager's data fail the checks", held_sha256, addresses};
  return {batch_status::done, "ok", "read", held_sha256, addresses};
}
bool interrupted_here() { return k40::interrupted_here(); }
void on_interrupt(const char* told) { report.on_interrupt = told; }
}  // namespace batch_steps

std::string short_file_note(const std::string& name) {
  std::error_code e;
  const std::uintmax_t size = std::filesystem::file_size(name, e);
  if (e || size >= static_cast<std::uintmax_t>(layout::file_size)) return {};
  return name + " is " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
         " long, not the " + std::to_string(layout::file_size) +
         " of a configuration file; the load reads the bytes it lacks as FF (a text form goes "
         "through k40eedi-cfg import)";
}

void load_at_start(const BatchOptions& options) {
  startfile = options.load.empty() ? nullptr : options.load.c_str();
  // The array programmer changes no speed: it runs at the one it starts with, High 1 unless
  // --speed names another.
  if (!options.speed.empty()) syncdelay = static_cast<std::uint8_t>(speed_row(options.speed));
}

}  // namespace k40
