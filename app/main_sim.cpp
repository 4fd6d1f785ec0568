// k40eedi-sim: the program on a simulated adapter and pager, in the terminal.
//
//   k40eedi-sim [--pager FILE] [--fault NAME]... [--no-power] [--trace FILE.vcd] [--fast]
//               [--pagers FOLDER]
//               [batch options] [--help] [--version] [--] [5001]
//
// The options describe the simulated hardware (sim/options.h); what follows them is the program's
// own command line, handed on unchanged.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/adapter_check.h"
#include "app/runner.h"
#include "console/platform.h"
#include "console/stop.h"
#include "sim/adapter.h"
#include "sim/series_pagers.h"
#include "sim/factory.h"
#include "sim/options.h"
#include "sim/pager.h"
#include "sim/signal_at.h"
#include "sim/vcd.h"
#include "sim/violations.h"

namespace {

// Everything that outlives the terminal: the hardware, and what must be written when the program
// ends, be it normally or stopped by a signal.
struct Simulation {
  sim::Options options;
  sim::Adapter adapter;
  sim::Pager pager;
  sim::PagerFile pager_file;  // locked from the start of the run until its save at the end
  sim::SeriesPagers bench;    // --pagers: the pagers of a series, one after the other
  platform::RealClock real_clock;
  platform::VirtualClock virtual_clock;
  std::optional<sim::VcdTrace> trace;
  std::uint64_t trace_origin = 0;  // the running clock at the trace's time 0
  std::optional<sim::SignalTrigger> trigger;
  bool finished = false;
  bool failed = false;  // a file could not be written at the end: a file error
  bool taken = false;   // the pager file's name holds another file than the one locked

  platform::Clock& clock() {
    return options.fast ? static_cast<platform::Clock&>(virtual_clock) : real_clock;
  }

  // Closes the trace and saves the pager. Runs once; messages go to stderr, where they are seen
  // once the terminal is closed.
  void finish() {
    if (finished) return;
    finished = true;
    if (trace) {
      if (!trace->close(clock().now())) {
        std::fprintf(stderr, "k40eedi-sim: the trace file '%s' could not be written completely.\n",
                     trace->path().c_str());
        failed = true;
      }
      // The protocol and timing rules the drivers broke, beside the trace.
      const std::string e = sim::write_violations(sim::violations_path(trace->path()),
                                                  pager.eeprom.violations,
                                                  pager.decoder.violations, trace_origin);
      if (!e.empty()) {
        std::fprintf(stderr, "k40eedi-sim: %s\n", e.c_str());
        failed = true;
      }
    }
    if (const std::string e = bench.finish(); !e.empty()) {
      std::fprintf(stderr, "k40eedi-sim: %s; the pager's memory of this run is lost.\n", e.c_str());
      failed = true;
    }
    if (!options.pager_file.empty()) {
      const std::string e = pager_file.save(pager.memory());
      if (!e.empty()) {
        std::fprintf(stderr, "k40eedi-sim: %s; the pager's memory of this run is lost.\n",
                     e.c_str());
        failed = true;
        taken = pager_file.replaced();
      }
    }
  }
};

Simulation& simulation() {
  static Simulation s;
  return s;
}

void finish_at_exit() { simulation().finish(); }

// 0 when everything was kept; else a file error, or, when another program took the pager file's
// name, the status of a pager not to be had.
int finish_run() {
  Simulation& s = simulation();
  s.finish();
  if (!s.failed) return 0;
  return s.taken ? k40::batch_status::pager_failed : k40::batch_status::refused;
}

bool bench_used_up() { return simulation().bench.used_up(); }
std::string bench_store() { return simulation().bench.store(); }

// What --pagers and --fault NAME@N need beside them; empty when they fit.
std::string check_bench_options(const sim::Options& o, const k40::BatchOptions& batch) {
  if (o.pagers_folder.empty()) {
    if (!o.pager_faults.empty()) return "--fault NAME@N goes with --pagers";
    if (!batch.write_each.empty() || !batch.read_each.empty())
      return "a series needs --pagers FOLDER here: the one simulated pager of --pager is "
             "never removed, so a series would not get past its first pager";
    return {};
  }
  if (!o.pager_file.empty()) return "give --pager or --pagers, not both";
  if (batch.write_each.empty() && batch.read_each.empty())
    return "--pagers goes with --write-each or --read-each";
  if (o.faults.no_power)
    return "--no-power is refused with --pagers: no pager of the bench would ever be seen";
  return {};
}

constexpr char signal_at_variable[] = "K40EEDI_SIM_SIGNAL_AT";

}  // namespace

int main(int argc, char* argv[]) {
  platform::open_standard_files();
  platform::set_program_name(sim::program);
  platform::ignore_broken_pipe();  // a reader of the output that goes away never stops a transfer
  Simulation& s = simulation();
  k40::BatchOptions batch;
  const auto line = sim::command_line(s.options);
  if (const int status = k40::read_command_line(line, argc, argv, s.options, batch); status >= 0)
    return status;
  if (const std::string e = check_bench_options(s.options, batch); !e.empty()) {
    std::fputs(line->usage_error(e).c_str(), stderr);
    return 2;
  }

  if (batch.check_adapter) {
    // The simulated adapter with no pager in it: no supply, nothing on the lines but the
    // adapter's own faults.
    s.adapter.power = false;
    s.adapter.sda_open = s.options.faults.sda_open;
    platform::install(nullptr, &s.adapter, &s.clock());
    k40::AdapterCheck check;
    check.program = sim::program;
    check.adapter = "the simulated adapter";
    check.place = k40::db25_place;
    check.step_ms = batch.step_milliseconds();
    return k40::check_adapter(check, stdout, stdin);
  }
  // The pager, before the screen opens, so that a bad pager file is refused on a plain terminal,
  // as a file error.
  sim::PagerMemory memory = sim::factory_content();
  if (!s.options.pager_file.empty()) {
    bool created = false;
    if (const std::string e =
            s.pager_file.open(s.options.pager_file, sim::PagerMemory(memory), memory, created);
        !e.empty()) {
      std::fprintf(stderr, "k40eedi-sim: %s\n", e.c_str());
      // A pager file another simulator holds is hardware not to be had; any other is a file error.
      return s.pager_file.busy() ? k40::batch_status::pager_failed : k40::batch_status::refused;
    }
    if (const std::string w = sim::check_pager_file_writable(s.options.pager_file); !w.empty()) {
      std::fprintf(stderr, "k40eedi-sim: %s\n", w.c_str());
      return k40::batch_status::refused;
    }
  }
  // The command's files, before the pager is touched.
  if (const std::string e = k40::check_batch_files(batch); !e.empty()) {
    std::fprintf(stderr, "%s: %s\n", sim::program, e.c_str());
    return k40::batch_status::refused;
  }
  const bool on_bench = !s.options.pagers_folder.empty();
  if (on_bench) {
    if (const std::string e = s.bench.open(s.options.pagers_folder); !e.empty()) {
      std::fprintf(stderr, "%s: %s\n", sim::program, e.c_str());
      // A folder another bench holds is hardware not to be had; any other fault a file error.
      return s.bench.busy() ? k40::batch_status::pager_failed : k40::batch_status::refused;
    }
  } else {
    s.pager.load(memory);
    s.pager.attach(s.adapter);
    s.pager.apply(s.options.faults);
  }
  // For tests: a signal raised at a chosen event of the lines (sim/signal_at.h).
  if (const char* at = std::getenv(signal_at_variable); at != nullptr && *at != '\0') {
    sim::SignalAt when;
    if (const std::string e = sim::parse_signal_at(at, when); !e.empty()) {
      std::fprintf(stderr, "k40eedi-sim: %s: %s\n", signal_at_variable, e.c_str());
      return 2;
    }
    s.trigger.emplace(when);
    s.adapter.chips.push_back(&*s.trigger);
  }

  platform::install(nullptr, &s.adapter, &s.clock());
  if (!s.options.trace_file.empty()) {
    try {
      s.trace.emplace(s.options.trace_file);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "k40eedi-sim: %s\n", e.what());
      return k40::batch_status::refused;
    }
    s.trace_origin = s.clock().now();
    s.trace->attach(s.adapter);
  }
  if (on_bench) {
    std::vector<sim::Chip*> beside;
    if (s.trigger) beside.push_back(&*s.trigger);
    s.bench.attach(s.adapter, s.options.faults, s.options.pager_faults, beside);
    batch.pagers_used_up = bench_used_up;
    batch.pager_written = bench_store;
  }
  std::atexit(finish_at_exit);

  // The pager is saved once the terminal is closed, before a stop is reported.
  batch.port_name = "simulated";
  return k40::run_program(sim::program, batch, s.options.program_argc(), s.options.program_argv(),
                          &s.adapter, &s.clock(), finish_run);
}
