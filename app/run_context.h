// The run context of the batch commands: the port and the clock they run on, their options, and
// their output (the progress and the result lines on the error stream, rewritten in place on a
// terminal; the keys in which a verify differs on the output stream), with what SIGINT leads to at
// each moment. run_batch makes one for the run, and every command, a series' loop included, runs
// on it.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/batch.h"
#include "console/platform.h"

namespace k40 {

// What SIGINT is told to lead to, as Ctrl-C in the editor: a running transfer is let end.
namespace told {
inline constexpr char before[] = "interrupted: stopping before the pager is touched";
inline constexpr char write[] = "interrupted: stopping once the write and its read-back have ended";
inline constexpr char read[] =
    "interrupted: stopping once the read has ended; nothing will be saved";
inline constexpr char verify[] =
    "interrupted: stopping once the read has ended; nothing will be compared";
inline constexpr char after[] = "interrupted: stopping";
}  // namespace told

inline constexpr int interrupted_status = 128 + SIGINT;

class Run {
 public:
  // The context of the run, the one whose transfers report their stages until it ends.
  Run(const BatchOptions& options, const char* program, std::FILE* out, std::FILE* err,
      bool in_place, platform::PortBackend& port, platform::Clock& clock);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  const BatchOptions& options;
  platform::PortBackend& port;
  platform::Clock& clock;

  // One line on the error stream, after the program's name; a progress line standing on a
  // terminal is ended first.
  void say(const std::string& line);
  void end_progress_line();
  std::FILE* out() const { return out_; }

  // A transfer starts: its stages are shown as progress under `doing`, and SIGINT is told
  // `interrupt`. `arrays_only`: it leaves the EEPROM alone, so a read-back names no image.
  void transfer(const char* doing, const char* interrupt, bool arrays_only = false);
  // The core's report of a transfer's stages (40VK/sequence.h), for the run under way.
  static void stage_shown(std::uint8_t stage);
  // Why the last failed read-back differs, in words (app/readback.h).
  const std::string& differs() const { return differs_; }

  // What SIGINT leads to from now on; whether it has come, which is then told once.
  void on_interrupt(const char* interrupt) { on_interrupt_ = interrupt; }
  bool interrupted_here();
  // Tells once what SIGINT leads to (console/stop.h's tell_interrupt, for the run under way).
  static void say_interrupted();

 private:
  void progress(const char* stage_name);
  void read_back_failed();

  const char* program_;
  std::FILE* out_;
  std::FILE* err_;
  bool in_place_;
  bool line_open_ = false;  // a progress line stands on a terminal without its newline
  const char* doing_ = "batch command";
  std::string differs_;
  bool arrays_only_ = false;
  const char* on_interrupt_ = told::before;
  bool interrupt_told_ = false;
};

}  // namespace k40
