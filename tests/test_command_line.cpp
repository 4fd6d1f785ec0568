// The command lines of both programs: where the options end and the program's own arguments
// begin, k40eedi's choice of port, the usage errors, and the help text's usage line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/port_options.h"
#include "ports/backends.h"
#include "console/command_line.h"
#include "sim/options.h"
#include "tests/support/argv.h"

namespace {

// k40eedi's argv with the arguments `args`.
std::vector<std::string> of_k40eedi(std::vector<std::string> args) {
  // The vector is taken by value, so the insert leaves the caller's table row alone. With the name
  // in slot 0, a row {"5001"} becomes {"k40eedi", "5001"}, the shape a real argv has.
  args.insert(args.begin(), "k40eedi");
  return args;
}

// Starts at 1 to skip the program name and stops at program_argc(), which does not count the
// closing null pointer: building a std::string from that null would be undefined. For {"k40eedi",
// "5001", nullptr} the result is {"5001"}.
std::vector<std::string> own_arguments(const platform::Invocation& i) {
  std::vector<std::string> v;
  for (int n = 1; n < i.program_argc(); ++n) v.emplace_back(i.program_args[n]);
  return v;
}

// The options keep pointers into argv, so the parse keeps its argv with them (and is never moved).
struct Parsed {
  explicit Parsed(const std::vector<std::string>& args) : argv(of_k40eedi(args)) {
    // Assigned in the body, not in the initializer list: `options` is declared after `error`, so
    // only here are all members constructed and ready for the parse to fill.
    error = k40::port_command_line(options)->parse(argv.argc(), argv.argv(), options);
  }
  // Declaring the copy operations deleted also keeps the compiler from supplying move operations,
  // so no second object can hold pointers into the argv of a destroyed one.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  Argv argv;
  std::string error;
  k40::PortOptions options;
};

// Returning a class without copy or move works because the returned temporary is constructed
// directly in the caller's variable (guaranteed elision since C++17).
Parsed parse(const std::vector<std::string>& args) { return Parsed(args); }

TEST(PortOptions, ChooseThePortAndHandOnTheRest) {
  struct Case {
    std::vector<std::string> args;
    std::string port;
    bool list_ports;
    // What remains for the program, without its name in front.
    std::vector<std::string> own;
  };
  const Case cases[] = {
      {{}, "", false, {}},
      {{"5001"}, "", false, {"5001"}},
      {{"500"}, "", false, {"500"}},  // the editor: only 5001 is the array programmer
      {{"--port", "parport1"}, "parport1", false, {}},
      {{"--port=parport2", "5001"}, "parport2", false, {"5001"}},
      {{"--port", "parport1", "--port", "parport3"}, "parport3", false, {}},  // the last counts
      {{"--list-ports"}, "", true, {}},
      {{"--port", "parport1", "--", "5001"}, "parport1", false, {"5001"}},
      {{"--", "--port", "parport1"}, "", false, {"--port", "parport1"}},
      {{"5001", "--port", "parport1"}, "", false, {"5001", "--port", "parport1"}},
      {{"-"}, "", false, {"-"}},
  };
  for (const Case& c : cases) {
    // The result needs a name here: the pointers in p.options lead into p.argv and are read until
    // the end of the loop body.
    const Parsed p = parse(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    // ASSERT, since the options mean little after a failed parse; it leaves the whole test, so
    // later rows do not run.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.port, c.port);
    EXPECT_EQ(p.options.list_ports, c.list_ports);
    EXPECT_FALSE(p.options.help);
    EXPECT_FALSE(p.options.version);
    EXPECT_EQ(own_arguments(p.options), c.own);
    // The list handed on is itself a complete argv: name first, null last, even when the row has
    // no arguments.
    EXPECT_STREQ(p.options.program_args.front(), "k40eedi");
    EXPECT_EQ(p.options.program_args.back(), nullptr);
  }
}

TEST(PortOptions, UsageErrorsNameTheirCause) {
  struct Case {
    std::vector<std::string> args;
    // The bare message, without program name or usage; usage_error() adds those.
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-p", "parport1"}, "unknown option '-p'"},
      {{"-5001"}, "unknown option '-5001'"},
      {{"--port"}, "option --port needs an argument"},
      {{"--port="}, "option --port needs a non-empty argument"},
      {{"--port", ""}, "option --port needs a non-empty argument"},
      {{"--list-ports=yes"}, "option --list-ports takes no value"},
      {{"--help=me"}, "option --help takes no value"},
      {{"--version", "--bogus"}, "unknown option '--bogus'"},
  };
  // front() needs at least one argument in each row, so an empty command line cannot be added to
  // this table.
  for (const Case& c : cases) EXPECT_EQ(parse(c.args).error, c.message) << c.args.front();
}

TEST(PortOptions, HelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    bool help, version;
  };
  const Case cases[] = {
      {{"--help"}, true, false},
      {{"-h", "5001"}, true, false},
      {{"--port", "parport1", "--help"}, true, false},
      {{"--version"}, false, true},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.error, "") << c.args.front();
    EXPECT_EQ(p.options.help, c.help) << c.args.front();
    EXPECT_EQ(p.options.version, c.version) << c.args.front();
  }
  k40::PortOptions o;
  // The build's version, and the commit where the build names one (tests/install/check_help.sh
  // checks which).
  const std::string version = k40::port_command_line(o)->version();
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(version.rfind(std::string("k40eedi ") + K40_VERSION, 0), 0u) << version;
  // The first newline is also the last character, so the text is exactly one line. An empty text
  // would pass here, npos being equal to 0 - 1, but fails the prefix test above.
  EXPECT_EQ(version.find('\n'), version.size() - 1) << version;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  // getline drops the newline and yields no extra row after a final one, so the width check counts
  // only visible text.
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

TEST(CommandLine, TheHelpTextBeginsWithTheUsageAndFitsATerminal) {
  k40::PortOptions port;
  sim::Options simulated;
  const auto port_line = k40::port_command_line(port);
  const auto sim_line = sim::command_line(simulated);
  EXPECT_EQ(port_line->usage(),
            "Usage: k40eedi [--port NAME] [--wiring FILE] [--list-ports] [--help] [--version]\n"
            "               [--] [5001]\n");
  // Too long for one line: folded between the options, under the first.
  EXPECT_EQ(sim_line->usage(),
            "Usage: k40eedi-sim [--pager FILE] [--fault NAME]... [--no-power]\n"
            "                   [--trace FILE.vcd] [--fast] [--pagers FOLDER] [--help]\n"
            "                   [--version] [--] [5001]\n");
  // Plain pointers let one loop serve both programs; port_line and sim_line keep ownership.
  for (const auto* line : {port_line.get(), sim_line.get()}) {
    const std::string help = line->help();
    EXPECT_EQ(help.rfind(line->usage(), 0), 0u) << help;
    for (const std::string& row : lines_of(help)) EXPECT_LE(row.size(), 80u) << row;
  }
  const std::string help = port_line->help();
  std::vector<std::string> words = {"--port NAME", "--wiring FILE", "--list-ports", "--help",
                                    "--version"};
  // Every --port value of each back end of the build, and the default's address where it has it.
  for (const ports::Backend* b : ports::backends())
    for (const std::string& form : b->forms) words.push_back(form);
  // A null `ops` marks a back end that is listed but cannot be used in this build, and then the
  // address is not demanded.
  if (ports::all_backends().front().ops != nullptr) words.push_back("0x378");
  // Only presence is checked, so the order and layout of the help text may change freely.
  for (const std::string& word : words) EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(CommandLine, AUsageErrorSaysWhatAndWhereToLook) {
  k40::PortOptions o;
  EXPECT_EQ(k40::port_command_line(o)->usage_error("unknown option '--bogus'"),
            "k40eedi: unknown option '--bogus'\n"
            "Usage: k40eedi [--port NAME] [--wiring FILE] [--list-ports] [--help] [--version]\n"
            "               [--] [5001]\n"
            "'k40eedi --help' lists the options.\n");
}

}  // namespace
