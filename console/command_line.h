// The command line of both programs:
//
//   PROGRAM [options] [--] [5001]
//
// Options come first, each a word that begins with '-'; an option's value is the next word or
// follows '=' ("--pager FILE", "--pager=FILE"). The first word that is neither, or every word
// after "--", is the program's own command line, handed on unchanged to k40::main (its first word
// "5001" runs the array programmer, any other the editor). So "5001 --fast" has no options at
// all, and "-x" is an unknown option rather than the program's argument.
//
// Each program adds its options to `app` (CLI11, whose header only the files that add options
// include), which then also writes the help text; --help and --version are there from the start.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Error;
class Option;
}

namespace platform {

// "PROGRAM VERSION" from the build's one version, with " (git COMMIT)" when the build was made
// from a git checkout (never in a package build); no newline.
std::string version_text(const std::string& program);

// Gives a program of commands (k40eedi-cfg: "PROGRAM COMMAND [options] ARGUMENTS...") the help
// layout of the programs, within 80 columns, and -h/--help and --version in their words. Call it
// before adding the commands: each takes the layout and --help with it.
void setup_help(CLI::App& app, const std::string& program);

// A command's argument whose name CLI11 would refuse (it takes no '=' or ':' in a name, as 2.4
// on checks): the argument is added under `name`, a plain word, and shown as `shown` ("KEY=VALUE")
// in the help and in the message that it is missing.
CLI::Option* shown_as(CLI::Option* argument, const std::string& shown);

// The message of a command line that CLI11 refused: its own, except that a missing argument is
// named as the help shows it ("KEY=VALUE is required").
std::string parse_error_message(const CLI::App& app, const CLI::Error& error);

// What a parsed command line asks for besides the options' own settings.
struct Invocation {
  bool help = false;     // show the help text and end
  bool version = false;  // show the version and end
  // The program's own command line as main receives it: argv[0], the words after the options,
  // and a closing null pointer.
  std::vector<char*> program_args;
  int program_argc() const { return static_cast<int>(program_args.size()) - 1; }
  char** program_argv() { return program_args.data(); }
};

class CommandLine {
 public:
  // `program`: the name that the help text and the messages begin with; `description`: what the
  // program does; `arguments`: the usage line's tail after the options ("[--] [5001]").
  CommandLine(const std::string& program, const std::string& description,
              const std::string& arguments);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

 private:
  std::unique_ptr<CLI::App> app_;  // before `app`, which refers to it

 public:
  CLI::App& app;

  // Parses argv into the options' settings and `invocation`. Returns an empty string on success,
  // else a message that names the fault: an unknown option, a value missing, empty or given to an
  // option that takes none, or what an option's own check refuses. Touches no terminal and no
  // file.
  std::string parse(int argc, char* argv[], Invocation& invocation);

  // "Usage: PROGRAM [--name VALUE]... [--flag] [--help] [--version] [--] [5001]", one line.
  std::string usage() const;
  // The usage line, the description and every option with what it does.
  std::string help() const;
  // version_text(PROGRAM), one line.
  std::string version() const;
  // What a usage error prints on stderr: the message, the usage line, where to find more.
  std::string usage_error(const std::string& message) const;

 private:
  std::string program_;
  std::string arguments_;
};

}  // namespace platform
