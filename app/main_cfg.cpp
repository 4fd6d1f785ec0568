// k40eedi-cfg: the editor's configuration files from the command line. The file is loaded and
// checked as F4 loads it, shown and read as text in the form of app/cfgtext.h, and built and
// saved as F3 saves it.
//
// Exit status (app/exit_status.h): 0 done (check: the file passes; diff: the files are equal),
// 1 check: the file fails, diff: the files differ, 2 a usage error, a file that cannot be read or
// written, a text or value that is refused, or a file whose data fail the checks (unless --accept).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "40VK/command.h"
#include "40VK/sequence.h"
#include "40VK/file.h"
#include "40VK/layout.h"
#include "40VK/screen.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/batch.h"
#include "app/cfgtext.h"
#include "app/exit_status.h"
#include "app/keys.h"
#include "app/program.h"
#include "console/command_line.h"
#include "console/platform.h"
#include "console/input_file.h"
#include "console/safe_write.h"

namespace {

using cfgtext::Bytes;

constexpr int status_ok = 0, status_differs = 1, status_error = 2;

void say(const std::string& text) { std::fprintf(stderr, "k40eedi-cfg: %s\n", text.c_str()); }

int fail(const std::string& text) {
  say(text);
  return status_error;
}

std::string reason(int error) { return error != 0 ? std::strerror(error) : "not a readable file"; }

// The file as the editor's load reads it, or nothing when it cannot be opened or read.
std::optional<Bytes> read_file(const std::string& name) {
  errno = 0;
  if (name.empty() || seq_load(name.c_str()) != 1) {
    const int error = errno;
    const std::string why = name.empty() ? "" : platform::read_refusal(name);
    say(!why.empty() ? why : "cannot read " + name + ": " + reason(error));
    return std::nullopt;
  }
  if (const std::string note = k40::short_file_note(name); !note.empty()) say(note);
  Bytes file(databufin, databufin + layout::image_size);
  for (const std::uint8_t* a : {rarray1, rarray2, rarray3}) file.insert(file.end(), a, a + layout::array_bits);
  return file;
}

// The file through the editor's checks. Data that fail them are refused, or with --accept taken
// as corrected, as the answer 'Y' to the editor's question takes them.
std::optional<Bytes> load(const std::string& name, bool accept) {
  const std::optional<Bytes> file = read_file(name);
  if (!file) return std::nullopt;
  const cfgtext::Checks checks = cfgtext::check(*file);
  if (checks.passed()) return file;
  const std::string question = message_words(checks.question());
  const std::vector<std::string> found = cfgtext::findings(checks);
  if (!accept) {
    std::string text = name + ": the editor's load would ask \"" + question + "\"";
    if (!found.empty()) text += " (" + found.front() + (found.size() > 1 ? ", ..." : "") + ")";
    say(text + "; k40eedi-cfg check " + name + " shows why, --accept takes the corrected data");
    return std::nullopt;
  }
  for (const std::string& f : found) say("warning: " + name + ": " + f);
  say("warning: " + name + ": taking the corrected data, as the answer Y to \"" + question + "\" does");
  return checks.corrected;
}

// What a save to `name` would refuse, said before anything else is read or built: an entry that
// is not a regular file, a folder that is missing or may not be written.
bool refused_output(const std::string& name) {
  const std::string why = platform::save_refusal(name);
  if (why.empty()) return false;
  say(why + "; nothing written");
  return true;
}

// Writes a built file as the editor's save does: into a new file beside the target, then renamed
// over it.
int save(const std::string& name, const Bytes& file) {
  std::copy_n(file.begin(), layout::image_size, databufout);
  std::uint8_t* arrays[3] = {warray1, warray2, warray3};
  for (int a = 0; a < 3; ++a)
    std::copy_n(file.begin() + layout::file_array1 + a * layout::array_bits, layout::array_bits, arrays[a]);
  if (!write_file(name.c_str()))
    return fail("cannot write " + name + ": " + platform::save_failure() + "; nothing written");
  return status_ok;
}

// The most text import reads: a configuration's text form is some 20 KiB, so more is no text
// form, and reading stops there rather than taking an endless input whole.
constexpr std::size_t text_limit = 1024 * 1024;

// The text of `name`, a regular file or - for the standard input (which may be a pipe), read as
// every input is (console/input_file.h): a folder, FIFO or device given as the text is refused
// before anything is read from it, and reading stops at text_limit.
std::optional<std::string> read_text(const std::string& name) {
  const bool standard_input = name == "-";
  const platform::Input in =
      standard_input ? platform::read_input_fd(STDIN_FILENO, text_limit, platform::Beyond::refused,
                                               "the standard input")
                     : platform::read_input(name, text_limit);
  if (in.longer) {
    say(in.error + ", more than any text form; nothing written");
    return std::nullopt;
  }
  if (!in.error.empty()) {
    say(in.error + (in.not_regular ? "; give a text file, or - for the standard input" : ""));
    return std::nullopt;
  }
  return in.text;
}

int write_text(const std::string& out, const std::string& text) {
  if (out.empty() || out == "-") {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? status_ok : fail("cannot write the standard output");
  }
  platform::SafeWrite f;
  if (!f.open(out)) return fail("cannot write " + out + ": " + f.why() + "; nothing written");
  if (std::fwrite(text.data(), 1, text.size(), f.stream()) != text.size() ||
      !f.commit(static_cast<off_t>(text.size())))
    return fail("cannot write " + out + ": " + f.why() + "; nothing written");
  return status_ok;
}

// Saves a built file; once it is saved, says which values were stored otherwise than given.
int saved_with_notes(const std::string& name, const cfgtext::Built& built) {
  const int status = save(name, built.file);
  if (status == status_ok)
    for (const std::string& note : built.notes) say("note: " + note);
  return status;
}

// Whether two names are one file, by its device and inode (another name, a link, a hard link).
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

struct Options {
  std::string file, other, text, out;
  std::vector<std::string> assignments;
  bool json = false, accept = false, force = false;
};

int show(const Options& o) {
  const std::optional<Bytes> file = load(o.file, o.accept);
  if (!file) return status_error;
  return write_text("", o.json ? cfgtext::to_json(*file) : cfgtext::to_toml(*file));
}

int check(const Options& o) {
  const std::optional<Bytes> file = read_file(o.file);
  if (!file) return status_error;
  const cfgtext::Checks checks = cfgtext::check(*file);
  if (write_text("", cfgtext::check_report(checks)) != status_ok) return status_error;
  return checks.passed() ? status_ok : status_differs;
}

// The decoder arrays of an array backup (app/backup.h), 114 entries in file order; nothing when
// the file is none.
std::optional<Bytes> array_backup(const std::string& name) {
  constexpr std::size_t most = 4096;  // far more than the three rows
  const platform::Input in = platform::read_input(name, most, platform::Beyond::ignored);
  if (!in.error.empty() || in.longer) return std::nullopt;
  return k40::arrays_of_text(in.text);
}

// An array backup beside a configuration file or another array backup: the decoder entries that
// differ, by their place.
int diff_arrays(const Options& o) {
  std::optional<Bytes> sides[2];
  const std::string* names[2] = {&o.file, &o.other};
  for (int i = 0; i < 2; ++i) {
    sides[i] = array_backup(*names[i]);
    if (sides[i]) continue;
    const std::optional<Bytes> file = load(*names[i], o.accept);
    if (!file) return status_error;
    sides[i] = Bytes(file->begin() + layout::file_array1, file->end());
  }
  std::string lines;
  for (std::size_t i = 0; i < sides[0]->size(); ++i)
    if ((*sides[0])[i] != (*sides[1])[i])
      lines += textkeys::place_name(layout::file_array1 + static_cast<int>(i)) + ": " +
               std::to_string((*sides[0])[i]) + " -> " + std::to_string((*sides[1])[i]) + "\n";
  if (write_text("", lines) != status_ok) return status_error;
  return lines.empty() ? status_ok : status_differs;
}

int diff(const Options& o) {
  if (array_backup(o.file) || array_backup(o.other)) return diff_arrays(o);
  const std::optional<Bytes> a = load(o.file, o.accept);
  if (!a) return status_error;
  const std::optional<Bytes> b = load(o.other, o.accept);
  if (!b) return status_error;
  const std::string lines = cfgtext::diff(*a, *b);
  if (write_text("", lines) != status_ok) return status_error;
  return lines.empty() ? status_ok : status_differs;
}

int export_text(const Options& o) {
  if (!o.out.empty() && o.out != "-") {
    if (same_file(o.out, o.file))
      return fail(o.out + " is the configuration file being exported; give another name");
    if (!o.force && fileexist(o.out.c_str()) == 1)
      return fail(o.out + " exists; --force replaces it");
    if (refused_output(o.out)) return status_error;
  }
  const std::optional<Bytes> file = load(o.file, o.accept);
  if (!file) return status_error;
  return write_text(o.out, cfgtext::to_toml(*file));
}

int import_text(const Options& o) {
  if (!o.force && fileexist(o.file.c_str()) == 1)
    return fail(o.file + " exists; --force replaces it");
  if (refused_output(o.file)) return status_error;
  const std::optional<std::string> text = read_text(o.text);
  if (!text) return status_error;
  const cfgtext::Built built = cfgtext::from_toml(*text, o.text == "-" ? "stdin" : o.text);
  if (!built.ok) return fail(built.error + "; nothing written");
  return saved_with_notes(o.file, built);
}

int set(const Options& o) {
  const std::optional<Bytes> file = load(o.file, o.accept);
  if (file && refused_output(o.file)) return status_error;
  if (!file) return status_error;
  const cfgtext::Built built = cfgtext::with_changes(*file, o.file, o.assignments);
  if (!built.ok) return fail(built.error + "; nothing written");
  return saved_with_notes(o.file, built);
}

}  // namespace

int main(int argc, char* argv[]) {
  platform::open_standard_files();
  platform::Commands commands{
      "k40eedi-cfg",
      "Shows, checks, compares, exports, imports and changes the 370-byte configuration "
      "files of k40eedi, with the editor's own checks and encoder.",
      k40::exit_status_help};
  Options o;
  const char* accept_help = "take data that fail the checks as corrected, as the editor's answer Y does";

  auto& show_cmd = commands.add("show", "print the configuration in the text form (TOML)")
                       .argument("FILE", o.file, "configuration file")
                       .flag("--json", o.json, "print the same as JSON")
                       .flag("--accept", o.accept, accept_help);
  auto& check_cmd = commands.add("check", "run the editor's load checks and report each one")
                        .argument("FILE", o.file, "configuration file");
  auto& diff_cmd =
      commands
          .add("diff", "print the keys whose values differ (of an array backup: the decoder entries)")
          .argument("A", o.file, "configuration file or backup")
          .argument("B", o.other, "configuration file or backup")
          .flag("--accept", o.accept, accept_help);
  auto& export_cmd =
      commands.add("export", "write the text form")
          .argument("FILE", o.file, "configuration file")
          .value("-o,--output", o.out, "write to this file instead of the standard output", "FILE")
          .flag("--accept", o.accept, accept_help)
          .flag("--force", o.force, "let -o replace an existing file");
  auto& import_cmd = commands.add("import", "build a configuration file from the text form")
                         .argument("TEXT", o.text, "text form (- for the standard input)")
                         .argument("FILE", o.file, "configuration file to write")
                         .flag("--force", o.force, "replace FILE if it exists");
  commands.add("set", "change fields of a configuration file in place")
      .argument("FILE", o.file, "configuration file")
      .arguments("KEY=VALUE", o.assignments,
                 "a key as show prints it (address.1.PN, options.\"LCD hold time\") and its value")
      .flag("--accept", o.accept, accept_help);

  std::string error;
  switch (commands.parse(argc, argv, error)) {
    case platform::Commands::Outcome::run: break;
    case platform::Commands::Outcome::shown: return 0;
    case platform::Commands::Outcome::refused: {
      // A first word that is no option and no command is the wrong command: name it, and show
      // the commands there are.
      const std::vector<std::string> names = commands.names();
      if (argc > 1 && argv[1][0] != '-' &&
          std::find(names.begin(), names.end(), argv[1]) == names.end()) {
        say("unknown command " + textkeys::given(argv[1]) + "; the commands are " +
            textkeys::join(names, ", "));
        std::fputs(commands.help().c_str(), stderr);
        return status_error;
      }
      return fail(error + "; k40eedi-cfg --help lists the commands");
    }
  }

  if (show_cmd.chosen()) return show(o);
  if (check_cmd.chosen()) return check(o);
  if (diff_cmd.chosen()) return diff(o);
  if (export_cmd.chosen()) return export_text(o);
  if (import_cmd.chosen()) return import_text(o);
  return set(o);
}
