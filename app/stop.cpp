// The way out of a stopped program. The stop is thrown from a port write, a delay or a key wait
// (console/stop.h); whatever transfer ran is abandoned there, and the lines are put to rest here.
#include "app/stop.h"

#include <cstring>
#include <exception>

#include "40VK/editor.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"
#include "console/platform.h"

namespace k40 {

namespace {

// What a stop cut short, by the transfer that ran.
const char* const editor_cut[] = {
    nullptr,
    "interrupted during the write: the pager may hold a partial configuration; write it again",
    "interrupted while the write was being checked: the pager holds the configuration, but it "
    "was not checked; write it again",
    "interrupted during the read: the pager and the configuration in the editor are unchanged; "
    "read it again",
    "interrupted while the pager was read for its backup, before the write: the pager and the "
    "configuration in the editor are unchanged; write it again",
};
const char* const arrays_cut[] = {
    nullptr,
    "interrupted during the write of the decoder arrays: the decoder may hold some of them "
    "partly written; write them again",
    "interrupted while the decoder arrays were being checked: they were written, but not "
    "checked; write them again",
    "interrupted during the read of the decoder arrays: the decoder and the bits shown are "
    "unchanged; read them again",
    "interrupted while the decoder arrays were read for their backup, before the write: the "
    "decoder and the bits shown are unchanged; write them again",
};

const char* cut_short() {
  if (comxfer > xfer::keep) return nullptr;
  return in5001 != 0 ? arrays_cut[comxfer] : editor_cut[comxfer];
}

}  // namespace

void adapter_rest() {
  rest_5001();
  if (in5001 == 0) e2rest();  // the array programmer never drives the bus lines
  // A back end that queues the line changes sends them now.
  platform::port().flush();
}

namespace {
// After a crash nothing else sends them: what the back end holds is dropped for the rest levels.
void crash_rest() {
  adapter_rest();
  platform::port().rest_now();
}
}  // namespace

Ending run(int argc, char* argv[]) {
  return run_guarded([argc, argv] { return main(argc, argv); });
}

Ending run_guarded(const std::function<int()>& body) {
  Ending ending;
  platform::on_crash_rest(crash_rest);
  try {
    ending.status = body();
  } catch (const platform::Stopped& stop) {
    ending.stopped = true;
    ending.stop = stop;
    ending.cut_short = cut_short();
    ending.status = 128 + stop.signal;
    adapter_rest();
  } catch (const std::exception&) {
    // A fault of the program itself (an FT232H transfer whose replay differs from its
    // recording): the lines to rest before the caller says what went wrong.
    adapter_rest();
    platform::on_crash_rest(nullptr);
    throw;
  }
  platform::on_crash_rest(nullptr);
  return ending;
}

std::string stop_message(const Ending& ending) {
  if (!ending.stopped) return {};
  std::string m;
  switch (ending.stop.cause) {
    case platform::StopCause::ctrl_c:
      return {};
    case platform::StopCause::input_ended:
      m = "stopped, as the terminal's input has ended";
      break;
    case platform::StopCause::signal:
      m = "stopped by signal " + std::to_string(ending.stop.signal) + " (" +
          strsignal(ending.stop.signal) + ")";
      break;
  }
  if (ending.cut_short != nullptr) m += std::string("; ") + ending.cut_short;
  return m;
}

}  // namespace k40
