// Both programs' command lines: where the options end, and CLI11 for the options themselves.
#include "console/command_line.h"

#include <memory>

#ifndef K40_VERSION
#error "K40_VERSION must be defined (the project's version, from the build)"
#endif

namespace platform {

namespace {

constexpr std::size_t help_column = 22;
constexpr std::size_t usage_width = 80;

// CLI11's help layout with our usage line in front of the description.
class HelpLayout : public CLI::Formatter {
 public:
  explicit HelpLayout(const CommandLine& line) : line_(line) { column_width(help_column); }
  std::string make_description(const CLI::App*) const override { return {}; }
  std::string make_usage(const CLI::App* app, std::string) const override {
    return line_.usage() + app->get_description() + "\n";
  }

 private:
  const CommandLine& line_;
};

bool takes_value(const CLI::Option& option) { return option.get_expected_min() > 0; }

std::string usage_name(const CLI::Option& option) {
  if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
  return "-" + option.get_snames().front();
}

}  // namespace

CommandLine::CommandLine(const std::string& program, const std::string& description,
                         const std::string& arguments)
    : app(description, program), program_(program), arguments_(arguments) {
  app.formatter(std::make_shared<HelpLayout>(*this));
  app.set_help_flag("-h,--help", "show this text and exit");
  app.set_version_flag("--version", program_ + " " + K40_VERSION,
                       "show the program's version and exit");
  // An option given twice counts the last time, as a shell alias plus a typed option expects.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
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
    const CLI::Option* option = app.get_option_no_throw(name);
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
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    invocation.help = true;
  } catch (const CLI::CallForVersion&) {
    invocation.version = true;
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  return {};
}

std::string CommandLine::usage() const {
  std::vector<std::string> items, last;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional()) continue;
    std::string item = "[" + usage_name(*option);
    if (takes_value(*option)) item += " " + option->get_type_name();
    item += "]";
    if (takes_value(*option) && option->get_expected_max() > 1) item += "...";
    // --help and --version go last, after the options that do something.
    const bool last_ones =
        option == app.get_help_ptr() || option == app.get_option_no_throw("--version");
    (last_ones ? last : items).push_back(item);
  }
  items.insert(items.end(), last.begin(), last.end());
  items.push_back(arguments_);

  // Folded to the width of a terminal, each further line under the first option.
  const std::string head = "Usage: " + program_;
  std::string s = head;
  std::size_t width = s.size();
  for (const std::string& item : items) {
    if (width + 1 + item.size() > usage_width) {
      s += "\n" + std::string(head.size(), ' ');
      width = head.size();
    }
    s += " " + item;
    width += 1 + item.size();
  }
  return s + "\n";
}

std::string CommandLine::help() const { return app.help(); }

std::string CommandLine::version() const {
  return program_ + " " + K40_VERSION + "\n";
}

std::string CommandLine::usage_error(const std::string& message) const {
  return program_ + ": " + message + "\n" + usage() + "'" + program_ +
         " --help' lists the options.\n";
}

}  // namespace platform
