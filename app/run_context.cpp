// The run context: the output of a batch command and its answers to SIGINT.
#include "app/run_context.h"

#include "40VK/sequence.h"
#include "app/readback.h"
#include "console/stop.h"

namespace k40 {

namespace {
Run* current = nullptr;  // the core's stage reports and the interrupt's telling have no context
}  // namespace

Run::Run(const BatchOptions& batch, const char* program, std::FILE* out, std::FILE* err,
         bool in_place, platform::PortBackend& adapter, platform::Clock& timing)
    : options(batch),
      port(adapter),
      clock(timing),
      program_(program),
      out_(out),
      err_(err),
      in_place_(in_place) {
  current = this;
}

Run::~Run() {
  if (current == this) current = nullptr;
}

void Run::end_progress_line() {
  if (!line_open_) return;
  std::fputs("\r\033[K", err_);
  line_open_ = false;
}

void Run::say(const std::string& line) {
  end_progress_line();
  std::fprintf(err_, "%s: %s\n", program_, line.c_str());
  std::fflush(err_);
}

void Run::progress(const char* stage_name) {
  if (in_place_) {
    std::fprintf(err_, "\r\033[K%s: %s: %s", program_, doing_, stage_name);
    line_open_ = true;
  } else {
    std::fprintf(err_, "%s: %s: %s\n", program_, doing_, stage_name);
  }
  std::fflush(err_);
}

void Run::transfer(const char* doing, const char* interrupt, bool arrays_only) {
  doing_ = doing;
  on_interrupt_ = interrupt;
  arrays_only_ = arrays_only;
}

// Why the read-back differs, before the read side is restored (app/readback.h).
void Run::read_back_failed() { differs_ = arrays_only_ ? arrays_cause() : readback_cause(); }

void Run::stage_shown(std::uint8_t s) {
  if (current == nullptr) return;
  switch (s) {
    case stage::reset: current->progress("reset"); break;
    case stage::keep: current->progress("backup"); break;
    case stage::image: current->progress("image"); break;
    case stage::arrays: current->progress("arrays"); break;
    case stage::read_back: current->progress("read-back"); break;
    case stage::failed: current->read_back_failed(); break;
    default: break;
  }
}

// From the first check after SIGINT during a transfer, else from the command's own test of it.
void Run::say_interrupted() {
  if (current == nullptr || current->interrupt_told_) return;
  current->interrupt_told_ = true;
  current->say(current->on_interrupt_);
}

bool Run::interrupted_here() {
  if (!platform::interrupted()) return false;
  say_interrupted();
  return true;
}

}  // namespace k40
