// --read: the pager read and checked as F2 does, then saved as F3 does.
#include <string>

#include "40VK/command.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/batch_steps.h"
#include "app/serieslog.h"
#include "console/safe_write.h"

namespace k40 {

Written read_configuration(Run& run, bool accept, const char* interrupt) {
  run.transfer("read", interrupt);
  if (seq_read(Run::stage_shown) == transfer::no_power) {
    run.on_interrupt(told::after);
    return {no_power(run), serieslog::result_no_power, message_text(msg::no_power)};
  }
  run.on_interrupt(told::after);
  const std::uint8_t* const arrays[3] = {rarray1, rarray2, rarray3};
  const std::string held = backup_bytes(databufin, arrays);
  const std::string held_sha256 =
      sha256_hex(reinterpret_cast<const std::uint8_t*>(held.data()), held.size());
  const std::string addresses = held_addresses(arrays);
  const int status = take_read_side(run, "the pager's data", accept, batch_status::pager_failed,
                                    "nothing was saved");
  if (status >= 0)
    return {status, serieslog::result_fail, "the pager's data fail the checks", held_sha256,
            addresses};
  return {batch_status::done, serieslog::result_ok, "read", held_sha256, addresses};
}

int read_command(Run& run) {
  const BatchOptions& o = run.options;
  const char* file = o.read.c_str();
  // Any entry at the name exists: a file that cannot be read, a link that leads nowhere, a FIFO.
  if (!o.force && fileexist(file) == 1) {
    run.say(o.read + " exists; nothing was read. Add --force to replace it");
    return batch_status::refused;
  }
  if (run.interrupted_here()) return interrupted_status;
  // What the save would refuse is refused before the pager is read (check_batch_files said so at
  // the start already; the folder may have changed since).
  if (const std::string why = platform::save_refusal(o.read); !why.empty()) {
    run.say(why + "; nothing was read. Give the name of a file in a folder you may write");
    return batch_status::refused;
  }
  run.transfer("read", told::read);
  if (seq_read(Run::stage_shown) == transfer::no_power) return no_power(run);
  if (run.interrupted_here()) return interrupted_status;
  run.on_interrupt(told::after);
  const int status = take_read_side(run, "the pager's data", o.accept, batch_status::pager_failed,
                                    "nothing was saved");
  if (status >= 0) return status;
  if (const std::uint8_t r = seq_build(); r != encode::ok)
    return refused_address(run, r, "nothing was saved");
  if (seq_save(file) != 1) {
    run.say("write file error!: cannot write " + o.read + ": " + platform::save_failure());
    return batch_status::refused;
  }
  run.say("read and saved to " + o.read);
  return batch_status::done;
}

}  // namespace k40
