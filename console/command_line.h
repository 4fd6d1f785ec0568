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
// Each program adds its options through CommandLine, which also writes the help text; --help and
// --version are there from the start. k40eedi-cfg, a program of commands, has Commands. Both stand
// on CLI11, which only console/command_line.cpp includes, as the library is a large header that
// would cost every file that includes it seconds of compilation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace platform {

// "PROGRAM VERSION" from the build's one version, with " (git COMMIT)" when the build was made
// from a git checkout (never in a package build); no newline.
std::string version_text(const std::string& program);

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

  // The options, in the order of the help text; `group` is the heading they go under (empty:
  // "Options"). An option that takes a value ("--pager FILE", `type_name` FILE) into `value`:
  void add_value(const std::string& name, std::string& value, const std::string& help,
                 const std::string& type_name, const std::string& group = {});
  // A flag, which takes no value.
  void add_flag(const std::string& name, bool& flag, const std::string& help,
                const std::string& group = {});
  // A flag for the programs' own helpers (the completion), in neither the usage line nor the help.
  void add_hidden_flag(const std::string& name, bool& flag);
  // An option that may be given more than once, every value counting: `check` returns an empty
  // string for a good value, else what is wrong with it; `take` then takes each value.
  void add_each(const std::string& name, const std::string& help, const std::string& type_name,
                std::function<std::string(const std::string&)> check,
                std::function<void(const std::string&)> take);
  // Adds `text` to the end of the help text, after a blank line where there is text already.
  void add_footer(const std::string& text);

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
  std::unique_ptr<CLI::App> app_;
  std::string program_;
  std::string arguments_;
};

// A program of commands ("PROGRAM COMMAND [options] ARGUMENTS...", k40eedi-cfg): exactly one
// command is given, each with its arguments and options and its own --help, all in the help
// layout of the programs within 80 columns, with -h/--help and --version in their words.
class Commands {
 public:
  // One command, which the words after its name go to.
  class Command {
   public:
    // A required argument into `value`, or the rest of the words (at least one) into `values`.
    Command& argument(const std::string& name, std::string& value, const std::string& help);
    Command& arguments(const std::string& name, std::vector<std::string>& values,
                       const std::string& help);
    // An option that takes a value; `names` may give a short name too ("-o,--output").
    Command& value(const std::string& names, std::string& value, const std::string& help,
                   const std::string& type_name);
    Command& flag(const std::string& name, bool& flag, const std::string& help);
    // Whether the command line chose this command.
    bool chosen() const;

   private:
    friend class Commands;
    explicit Command(CLI::App& app) : app_(app) {}
    CLI::App& app_;
  };

  // `footer` ends the program's help text.
  Commands(const std::string& program, const std::string& description, const std::string& footer);
  ~Commands();
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  // Adds a command; the reference stays good as long as this object.
  Command& add(const std::string& name, const std::string& description);

  enum class Outcome {
    run,      // a command was chosen
    shown,    // --help or --version was asked for, and shown on standard output
    refused,  // the command line is wrong; `error` says how
  };
  Outcome parse(int argc, char* argv[], std::string& error);

  // The commands' names, in the order they were added.
  std::vector<std::string> names() const;
  // The program's help text.
  std::string help() const;

 private:
  std::unique_ptr<CLI::App> app_;
  std::vector<std::unique_ptr<Command>> commands_;
};

}  // namespace platform
