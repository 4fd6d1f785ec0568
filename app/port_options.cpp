// k40eedi's options, their help in the words of the table of back ends (ports/backends.h).
#include "app/port_options.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "ports/backends.h"

namespace k40 {

namespace {

// The help text's columns: the description's, and the option descriptions' beside the options.
constexpr std::size_t description_width = 79;
constexpr std::size_t option_width = 56;

// Stands for a blank inside a phrase that a line must not break, such as the wiring file's
// "SCL = { line = 27 }".
constexpr char unbroken_blank = '\x1f';

// `text` broken into lines of at most `width` columns at its blanks.
std::string wrapped(const std::string& text, std::size_t width) {
  std::istringstream words(text);
  std::string out, line;
  for (std::string w; words >> w;) {
    if (!line.empty() && line.size() + 1 + w.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  out += line;
  std::replace(out.begin(), out.end(), unbroken_blank, ' ');
  return out;
}

struct Help {
  std::string description, port, wiring, listed;
};

Help help_of_table() {
  std::vector<std::string> adapters, ports, listed, access, wired, examples;
  for (const ports::Backend* b : ports::backends()) {
    if (b->wiring != nullptr) {
      wired.push_back(b->wiring);
      examples.push_back(b->wiring_example);
      std::replace(examples.back().begin(), examples.back().end(), ' ', unbroken_blank);
    }
    adapters.push_back(b->adapter);
    ports.push_back(b->port_help);
    listed.push_back(b->listed);
    access.push_back(b->access);
  }
  const auto& all = ports::all_backends();
  const bool has_default = all.front().ops != nullptr;
  std::string d = "Runs the pager service tool on the programming adapter";
  if (!adapters.empty()) d += " at " + ports::join(adapters, " or ");
  d += ", in this terminal (80 x 25 or larger). With the argument 5001 it runs the PCF5001 array "
       "programmer, otherwise the pager configuration editor.";
  if (has_default)
    d += " Without --port it takes the port at 0x378 where there is one, else the first that "
         "the system lists.";
  else if (!adapters.empty())
    d += " Name the adapter with --port.";
  else
    d += " This k40eedi was built without any back end, so it has no port.";
  if (!access.empty())
    d += " The user needs access to the port's device (" + ports::join(access, "; ", "; ") + ").";
  Help h;
  h.description = wrapped(d, description_width);
  h.port = wrapped(ports.empty() ? "the port to use; this k40eedi was built without any back end"
                                 : "use " + ports::join(ports, ", or "),
                   option_width);
  h.wiring = wrapped(
      wired.empty()
          ? "the wiring of an adapter on pins of its own, which this k40eedi was built without"
          : "the wiring of " + ports::join(wired, " or ") +
                ", a TOML file of one table per adapter line (" + ports::join(examples, ", ") +
                ") instead of the default wiring",
      option_width);
  h.listed = wrapped(
      "list " + (listed.empty() ? std::string("the ports found") : ports::join(listed, " and ")) +
          ", and end",
      option_width);
  return h;
}

}  // namespace

std::unique_ptr<platform::CommandLine> port_command_line(PortOptions& options) {
  const Help help = help_of_table();
  auto line =
      std::make_unique<platform::CommandLine>(port_program, help.description, "[--] [5001]");
  line->add_value("--port", options.port, help.port, "NAME");
  line->add_value("--wiring", options.wiring, help.wiring, "FILE");
  line->add_flag("--list-ports", options.list_ports, help.listed);
  // The completion's words for --port (completions/k40eedi.bash); not in --help.
  line->add_hidden_flag("--port-words", options.port_words);
  return line;
}

}  // namespace k40
