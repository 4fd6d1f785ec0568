// k40eedi: the program on a real programming adapter, in the terminal; the adapter is one of the
// back ends of ports/backends.h, which this file never names.
//
//   k40eedi [--port NAME] [--wiring FILE] [--list-ports] [batch options] [--help] [--version]
//           [--] [5001]
//
// The options choose the port (app/port_options.h); what follows them is the program's own
// command line, handed on unchanged. Everything that can go wrong with the port is said before
// the screen opens.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/adapter_check.h"
#include "app/port_options.h"
#include "app/runner.h"
#include "console/platform.h"
#include "console/stop.h"
#include "ports/backends.h"

namespace {

void say(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", k40::port_program, message.c_str());
}

// The devices of every back end, in the table's order; a failure only where none gives a port.
int list_ports() {
  std::string lines;
  std::vector<std::string> errors, none;
  for (const ports::Backend* b : ports::backends()) {
    const ports::Listing l = b->ops->list();
    lines += l.lines;
    if (!l.error.empty()) errors.push_back(l.error);
    none.push_back(b->none);
  }
  if (lines.empty() && errors.empty())
    say(none.empty() ? "this k40eedi was built without any back end, so it lists no port"
                     : "no port found: " + ports::join(none, " and ") +
                           "; connect the programming adapter (or use k40eedi-sim, the "
                           "simulated pager)");
  std::fputs(lines.c_str(), stdout);
  for (const std::string& e : errors) say(e);
  return lines.empty() ? 1 : 0;
}

// A --port value that names no kind of port: no row's form and no parallel port's name (the
// kernel's parportN or its /dev path; libieee1284 names a port it only guessed by its base
// address, 0x378). The message names the kinds from the table, and the form in lower case where
// that is one; empty for a name of a kind, found or not, built or not.
std::string no_kind_of_port(const std::string& port) {
  const auto parallel = [](std::string p) {
    if (p.rfind("/dev/", 0) == 0) p.erase(0, 5);
    const auto numbered = [&p](const char* prefix, const char* digits) {
      const std::size_t n = std::strlen(prefix);
      return p.size() > n && p.rfind(prefix, 0) == 0 &&
             p.find_first_not_of(digits, n) == std::string::npos;
    };
    return numbered("parport", "0123456789") || numbered("0x", "0123456789abcdefABCDEF");
  };
  const auto of_a_kind = [&](const std::string& p) {
    if (p.empty() || parallel(p)) return true;
    for (const ports::Backend& b : ports::all_backends())
      if (b.takes(p)) return true;
    return false;
  };
  if (of_a_kind(port)) return {};
  std::string lower = port;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> kinds;
  for (const ports::Backend* b : ports::backends())
    kinds.push_back(std::string(b->name) + " (" + ports::join(b->forms, ", ") + ")");
  return "no kind of port is called '" + port + "'" +
         (of_a_kind(lower) ? "; the names are in lower case: --port " + lower : "") + "; " +
         (kinds.empty() ? std::string("this k40eedi was built without any back end")
                        : "--port takes " + ports::join(kinds, " or ")) +
         "; " + k40::port_program + " --list-ports lists those found";
}

// The adapter check's view of the port: its row's access findings (as notes where the port
// opened: it can be had) and the places of the lines on its connector.
k40::AdapterCheck adapter_check(const ports::Backend& row, const platform::PortBackend& port,
                                const k40::PortOptions& options, const k40::BatchOptions& batch,
                                bool opened) {
  k40::AdapterCheck check;
  check.program = k40::port_program;
  check.adapter = options.port.empty() ? std::string(row.name) : options.port;
  check.step_ms = batch.step_milliseconds();
  if (row.ops == nullptr) return check;
  for (const ports::Finding& f : row.ops->check_access())
    check.access.push_back({f.what, f.fix, !opened && !f.note});
  if (const std::string note = port.setup_note(); !note.empty())
    check.access.push_back({note, "", false});
  const ports::Places places = row.ops->places(options.wiring);
  check.high = places.high;
  check.place = [places](const adapter::Line& line) {
    for (std::size_t i = 0; i < std::size(adapter::lines); ++i)
      if (adapter::lines[i] == &line && i < places.of.size()) return places.of[i];
    return std::string();
  };
  return check;
}

// The port that --port names (the default where it names none) with its wiring, or null with
// the message and the exit status.
ports::Opened open_port(const k40::PortOptions& options) {
  const ports::Backend* row = ports::backend_for(options.port);
  std::vector<std::string> built;
  for (const ports::Backend* b : ports::backends())
    built.push_back(std::string("--port ") + b->word);
  const std::string kinds = "name the adapter with " + ports::join(built, " or ");
  if (row == nullptr)
    return {nullptr,
            "no kind of port is called " + options.port + "; " +
                (built.empty() ? "this k40eedi was built without any back end" : kinds),
            1};
  if (row->ops == nullptr) {
    std::string message = ports::left_out_message(*row);
    if (options.port.empty())
      message += built.empty() ? " (it has no other back end either)" : "; or " + kinds;
    return {nullptr, message, 1};
  }
  return row->ops->open(options.port, options.wiring);
}

// An adapter that went away is said last, and the run counts as failed.
int after_run(const platform::PortBackend& port, int status) {
  const std::string gone = port.gone_message();
  if (gone.empty()) return status;
  std::fprintf(stderr, "%s: %s\n", k40::port_program, gone.c_str());
  return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char* argv[]) {
  platform::open_standard_files();
  platform::set_program_name(k40::port_program);
  platform::ignore_broken_pipe();  // a reader of the output that goes away never stops a transfer
  k40::PortOptions options;
  k40::BatchOptions batch;
  if (const int status =
          k40::read_command_line(k40::port_command_line(options), argc, argv, options, batch);
      status >= 0)
    return status;
  if (options.list_ports) return list_ports();
  if (options.port_words) {
    for (const ports::Backend* b : ports::backends())
      for (const std::string& w : b->words()) std::printf("%s\n", w.c_str());
    return 0;
  }
  if (const std::string e = k40::check_batch_files(batch); !e.empty()) {
    std::fprintf(stderr, "%s: %s\n", k40::port_program, e.c_str());
    return k40::batch_status::refused;
  }

  if (const std::string e = no_kind_of_port(options.port); !e.empty()) {
    say(e);
    return k40::batch_status::refused;
  }
  ports::Opened opened = open_port(options);
  const ports::Backend* row = ports::backend_for(options.port);
  if (!opened.port) {
    say(opened.error);
    // The adapter check says what stands in the way of the port, with the fixes.
    if (batch.check_adapter && row != nullptr && row->ops != nullptr)
      for (const ports::Finding& f : row->ops->check_access())
        say("access: " + f.what + "; " + f.fix);
    return opened.status;
  }
  const std::unique_ptr<platform::PortBackend> port = std::move(opened.port);
  // A back end that times the delays itself is the clock; one that queues its line changes sends
  // them before every key wait.
  platform::RealClock host_clock;
  platform::Clock& clock = port->own_clock() != nullptr ? *port->own_clock() : host_clock;
  platform::PortBackend& adapter = *port;
  const k40::FrontendWrap wrap =
      [&adapter](platform::Frontend& terminal) -> std::unique_ptr<platform::Frontend> {
    return std::make_unique<platform::FlushingFrontend>(terminal, adapter);
  };
  if (batch.check_adapter) {
    platform::catch_crash_signals();
    platform::install(nullptr, port.get(), &clock);
    return after_run(*port, k40::check_adapter(adapter_check(*row, *port, options, batch, true), stdout,
                                               stdin));
  }
  // A crash brings the lines to rest in a batch command too, as under the editor's terminal.
  if (batch.batch()) platform::catch_crash_signals();
  // The port is released when main returns.
  batch.port_name = options.port.empty() ? "default" : options.port;
  return after_run(*port, k40::run_program(k40::port_program, batch, options.program_argc(),
                                         options.program_argv(), port.get(), &clock, nullptr,
                                         wrap));
}
