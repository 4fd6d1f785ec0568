// The way out of a stopped program. The stop is thrown from a port write, a delay or a key wait
// (console/stop.h); whatever transfer ran is abandoned there, and the lines are put to rest here.
#include "app/stop.h"

#include <cstring>

#include "40VK/editor.h"
#include "AT24C02/at24c02.h"
#include "DELAY/delay.h"
#include "PCF5001/pcf5001.h"
#include "app/program.h"
#include "console/console.h"

namespace k40 {

namespace {

constexpr std::uint16_t data_reg = 0x378;
constexpr std::uint8_t reset_line = 0x01;  // D0: low while the adapter holds the two-wire bus

// What a stop cut short, by the transfer that ran.
const char* const editor_cut[] = {
    nullptr,
    "interrupted during the write: the pager may hold a partial configuration; write it again",
    "interrupted while the write was being checked: the pager holds the configuration, but it "
    "was not checked; write it again",
    "interrupted during the read: the pager and the configuration in the editor are unchanged; "
    "read it again",
};
const char* const arrays_cut[] = {
    nullptr,
    "interrupted during the write of the decoder arrays: the decoder may hold some of them "
    "partly written; write them again",
    "interrupted while the decoder arrays were being checked: they were written, but not "
    "checked; write them again",
    "interrupted during the read of the decoder arrays: the decoder and the bits shown are "
    "unchanged; read them again",
};

const char* cut_short() {
  if (comxfer > xfer::read) return nullptr;
  return in5001 != 0 ? arrays_cut[comxfer] : editor_cut[comxfer];
}

// A start condition from wherever a page write was cut: SCL low first, so that SDA may change;
// an EEPROM still acknowledging a byte is given the rest of its ninth clock; then SDA falls while
// SCL is high.
void drop_page() {
  clr_scl();
  if (rd_sda() == 0) {
    set_scl();
    clr_scl();
  }
  set_scl();
  clr_sda();
}

}  // namespace

void adapter_rest() {
  clr_mhz_enable();  // ends a programming pulse first
  clr_clock();
  set_data_enable();
  set_write_data();
  set_p09();
  clr_p16();
  if (in5001 != 0) return;
  if ((port_in(data_reg) & reset_line) != 0) return;  // the bus is the pager's
  delayusingrtc(0x00, 0x20);  // the wait after an SCL change, which the stop may have cut short
  if (pageopen != 0) drop_page();
  release_pin();
}

Ending run(int argc, char* argv[]) {
  return run_guarded([argc, argv] { return main(argc, argv); });
}

Ending run_guarded(const std::function<int()>& body) {
  Ending ending;
  platform::on_crash_rest(adapter_rest);
  try {
    ending.status = body();
  } catch (const platform::Stopped& stop) {
    ending.stopped = true;
    ending.stop = stop;
    ending.cut_short = cut_short();
    ending.status = 128 + stop.signal;
    adapter_rest();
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
