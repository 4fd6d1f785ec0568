// The programs' command lines: where the options end, and CLI11 for the options themselves, with
// the help layout that all three programs share. The only file that includes CLI11.
#include "console/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t help_column = 22;  // where the descriptions of the options begin
constexpr std::size_t help_width = 80;   // the width of a terminal

// `text` folded at spaces to lines of at most `width` columns, its own line breaks kept.
std::vector<std::string> folded(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  do {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (line.size() > width) {
      std::size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = line.find(' ', width);
      if (cut == std::string::npos) break;
      lines.push_back(line.substr(0, cut));
      line.erase(0, line.find_first_not_of(' ', cut));
    }
    lines.push_back(line);
    start = end + 1;
  } while (start < text.size());
  return lines;
}

bool takes_value(const CLI::Option& option) { return option.get_expected_min() > 0; }

bool takes_many(const CLI::Option& option) {
  return option.get_expected_max() >= CLI::detail::expected_max_vector_size;
}

std::string usage_name(const CLI::Option& option) {
  if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
  return "-" + option.get_snames().front();
}

bool is_help_or_version(const CLI::App& app, const CLI::Option* option) {
  return option == app.get_help_ptr() || option == app.get_option_no_throw("--version");
}

// "Usage: HEAD [--option VALUE]... [--flag] [--help] [--version] TAIL", folded to the width of a
// terminal with each further line under the first option.
std::string usage_text(const CLI::App& app, const std::string& head, const std::string& tail) {
  std::vector<std::string> items, last;
  for (const CLI::Option* option : app.get_options()) {
    // A hidden option (of no group) is for the programs' own helpers, such as the completion.
    if (option->get_positional() || option->get_group().empty()) continue;
    std::string item = "[" + usage_name(*option);
    if (takes_value(*option)) item += " " + option->get_type_name();
    item += "]";
    if (takes_value(*option) && option->get_expected_max() > 1) item += "...";
    // --help and --version go last, after the options that do something.
    (is_help_or_version(app, option) ? last : items).push_back(item);
  }
  items.insert(items.end(), last.begin(), last.end());
  if (!tail.empty()) items.push_back(tail);

  const std::string start = "Usage: " + head;
  std::string s = start;
  std::size_t width = s.size();
  for (const std::string& item : items) {
    if (width + 1 + item.size() > help_width) {
      s += "\n" + std::string(start.size(), ' ');
      width = start.size();
    }
    s += " " + item;
    width += 1 + item.size();
  }
  return s + "\n";
}

// A command's arguments for its usage line: "FILE KEY=VALUE...", "[NAME]" where optional.
std::string arguments_of(const CLI::App& app) {
  std::string s;
  for (const CLI::Option* option : app.get_options()) {
    if (!option->get_positional()) continue;
    std::string item = option->get_name(true, false) + (takes_many(*option) ? "..." : "");
    if (!option->get_required()) item = "[" + item + "]";
    s += (s.empty() ? "" : " ") + item;
  }
  return s;
}

// One row of a list: the name, then the description from the help column on (on the next line
// when the name reaches it), folded to the width of a terminal.
std::string row(const std::string& name, const std::string& description) {
  std::string s = "  " + name;
  if (description.empty()) return s + "\n";
  const std::string indent(help_column, ' ');
  if (s.size() >= help_column)
    s += "\n" + indent;
  else
    s.resize(help_column, ' ');
  const std::vector<std::string> lines = folded(description, help_width - help_column);
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i > 0 ? "\n" + indent : "") + lines[i];
  return s + "\n";
}

// The help text of every program: its usage line (from `usage`, or made from the options and
// arguments), the description, then the arguments, each group of options and the commands, one
// blank line before each, and the footer.
class HelpLayout : public CLI::Formatter {
 public:
  // `usage`: the usage line of a program with options only; empty for a program of commands,
  // whose usage lines the layout makes itself.
  explicit HelpLayout(std::function<std::string()> usage) : usage_(std::move(usage)) {
    column_width(help_column);
  }

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    std::string s;
    const bool has_commands = !app->get_subcommands({}).empty();
    if (usage_)
      s += usage_();
    else if (has_commands)
      s += usage_text(*app, name, "COMMAND [options] ARGUMENTS...");
    else
      s += usage_text(*app, name, arguments_of(*app));
    std::string description = app->get_description();
    if (app->get_parent() != nullptr && !description.empty()) {
      // A command's description, a list entry of its program's help, heads its own as a sentence.
      description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
      if (description.back() != '.') description += '.';
    }
    if (!description.empty())
      for (const std::string& line : folded(description, help_width)) s += line + "\n";

    const auto positionals =
        app->get_options([](const CLI::Option* o) { return o->get_positional(); });
    if (!positionals.empty()) s += section("Arguments", positionals, true);
    for (const std::string& group : app->get_groups()) {
      const auto options = app->get_options([&group](const CLI::Option* o) {
        return o->get_group() == group && o->nonpositional();
      });
      if (!group.empty() && !options.empty()) s += section(group, options, false);
    }
    if (has_commands) {
      s += "\nCommands:\n";
      for (const CLI::App* command : app->get_subcommands({}))
        if (!command->get_name().empty()) s += row(command->get_name(), command->get_description());
    }
    if (const std::string footer = app->get_footer(); !footer.empty())
      s += "\n" + footer + (footer.back() == '\n' ? "" : "\n");
    if (has_commands)
      s += "\n'" + name + " COMMAND --help' shows what a command takes.\n";
    return s;
  }

 private:
  std::string section(const std::string& label, const std::vector<const CLI::Option*>& options,
                      bool positional) const {
    std::string s = "\n" + label + ":\n";
    for (const CLI::Option* option : options) {
      std::string name;
      if (positional) {
        name = option->get_name(true, false) + (takes_many(*option) ? "..." : "");
      } else {
        name = option->get_name(false, true);
        if (takes_value(*option)) name += " " + option->get_type_name();
        if (takes_many(*option)) name += " ...";
      }
      s += row(name, option->get_description());
    }
    return s;
  }

  std::function<std::string()> usage_;
};

void add_help_and_version(CLI::App& app, const std::string& program) {
  app.set_help_flag("-h,--help", "show this text and exit");
  app.set_version_flag("--version", version_text(program), "show the program's version and exit");
}

// The option's heading in the help text, where one is given.
CLI::Option* in_group(CLI::Option* option, const std::string& group) {
  return group.empty() ? option : option->group(group);
}

}  // namespace

CommandLine::CommandLine(const std::string& program, const std::string& description,
                         const std::string& arguments)
    : app_(std::make_unique<CLI::App>(description, program)),
      program_(program),
      arguments_(arguments) {
  app_->formatter(std::make_shared<HelpLayout>([this] { return usage(); }));
  add_help_and_version(*app_, program_);
  // An option given twice counts the last time, as a shell alias plus a typed option expects.
  app_->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CommandLine::~CommandLine() = default;

void CommandLine::add_value(const std::string& name, std::string& value, const std::string& help,
                            const std::string& type_name, const std::string& group) {
  in_group(app_->add_option(name, value, help)->type_name(type_name), group);
}

void CommandLine::add_flag(const std::string& name, bool& flag, const std::string& help,
                           const std::string& group) {
  in_group(app_->add_flag(name, flag, help), group);
}

void CommandLine::add_hidden_flag(const std::string& name, bool& flag) {
  app_->add_flag(name, flag)->group("");
}

void CommandLine::add_each(const std::string& name, const std::string& help,
                           const std::string& type_name,
                           std::function<std::string(const std::string&)> check,
                           std::function<void(const std::string&)> take) {
  app_->add_option_function<std::vector<std::string>>(
          name,
          [take = std::move(take)](const std::vector<std::string>& values) {
            for (const std::string& value : values) take(value);
          },
          help)
      ->type_name(type_name)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(std::move(check));
}

void CommandLine::add_footer(const std::string& text) {
  std::string footer = app_->get_footer();
  if (!footer.empty()) footer += "\n";
  app_->footer(footer + text);
}

std::string CommandLine::parse(int argc, char* argv[], Invocation& invocation) {
  invocation = Invocation{};
  invocation.program_args.push_back(argc > 0 ? argv[0] : nullptr);

  // The options' words, up to "--" or the first word that is neither an option nor a value.
  std::vector<std::string> words;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (word.size() < 2 || word[0] != '-') break;
    const bool is_long = word.rfind("--", 0) == 0;
    const auto equals = is_long ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    const CLI::Option* option = app_->get_option_no_throw(name);
    if (option == nullptr) return "unknown option '" + name + "'";
    words.push_back(word);
    if (!takes_value(*option)) {
      if (equals != std::string::npos) return "option " + name + " takes no value";
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else {
      if (i + 1 >= argc) return "option " + name + " needs an argument";
      value = argv[++i];
      words.push_back(value);
    }
    if (value.empty()) return "option " + name + " needs a non-empty argument";
  }
  for (; i < argc; ++i) invocation.program_args.push_back(argv[i]);
  invocation.program_args.push_back(nullptr);  // argv[argc], as for main

  try {
    std::vector<std::string> reversed(words.rbegin(), words.rend());  // CLI11 takes them so
    app_->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    invocation.help = true;
  } catch (const CLI::CallForVersion&) {
    invocation.version = true;
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  return {};
}

std::string CommandLine::usage() const { return usage_text(*app_, program_, arguments_); }

std::string CommandLine::help() const { return app_->help(); }

std::string CommandLine::version() const { return version_text(program_) + "\n"; }

std::string CommandLine::usage_error(const std::string& message) const {
  return program_ + ": " + message + "\n" + usage() + "'" + program_ +
         " --help' lists the options.\n";
}

Commands::Command& Commands::Command::argument(const std::string& name, std::string& value,
                                               const std::string& help) {
  app_.add_option(name, value, help)->required();
  return *this;
}

Commands::Command& Commands::Command::arguments(const std::string& name,
                                                std::vector<std::string>& values,
                                                const std::string& help) {
  app_.add_option(name, values, help)->required();
  return *this;
}

Commands::Command& Commands::Command::value(const std::string& names, std::string& value,
                                            const std::string& help,
                                            const std::string& type_name) {
  app_.add_option(names, value, help)->type_name(type_name);
  return *this;
}

Commands::Command& Commands::Command::flag(const std::string& name, bool& flag,
                                           const std::string& help) {
  app_.add_flag(name, flag, help);
  return *this;
}

bool Commands::Command::chosen() const { return app_.parsed(); }

Commands::Commands(const std::string& program, const std::string& description,
                   const std::string& footer)
    : app_(std::make_unique<CLI::App>(description, program)) {
  // Set before the commands are added: each takes the layout and --help with it.
  app_->formatter(std::make_shared<HelpLayout>(nullptr));
  add_help_and_version(*app_, program);
  app_->require_subcommand(1);
  app_->footer(footer);
}

Commands::~Commands() = default;

Commands::Command& Commands::add(const std::string& name, const std::string& description) {
  commands_.push_back(std::unique_ptr<Command>(new Command(*app_->add_subcommand(name, description))));
  return *commands_.back();
}

Commands::Outcome Commands::parse(int argc, char* argv[], std::string& error) {
  try {
    app_->parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    app_->exit(e);
    return Outcome::shown;
  } catch (const CLI::CallForAllHelp& e) {
    app_->exit(e);
    return Outcome::shown;
  } catch (const CLI::CallForVersion& e) {
    app_->exit(e);
    return Outcome::shown;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return Outcome::refused;
  }
  return Outcome::run;
}

std::vector<std::string> Commands::names() const {
  std::vector<std::string> names;
  for (const CLI::App* command : app_->get_subcommands({})) names.push_back(command->get_name());
  return names;
}

std::string Commands::help() const { return app_->help(); }

}  // namespace platform
