// --restore: a backup written back bit for bit, with no encoding and no checks, after the power
// test, with the read-back check, and with a backup of what it replaces.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/backup.h"
#include "app/batch_steps.h"
#include "console/input_file.h"

namespace k40 {

namespace {
// The most a backup holds: a configuration's 370 bytes, or the array programmer's three rows.
constexpr std::size_t backup_limit = 4096;
}  // namespace

int restore_command(Run& run) {
  const BatchOptions& o = run.options;
  const platform::Input in =
      platform::read_input(o.restore, backup_limit, platform::Beyond::ignored);
  if (!in.error.empty()) {
    run.say(in.error + "; nothing was written. Give a backup file");
    return batch_status::refused;
  }
  const std::string& bytes = in.text;
  using namespace layout;
  const bool configuration = !in.longer && bytes.size() == static_cast<std::size_t>(file_size);
  const std::optional<std::vector<std::uint8_t>> bits =
      configuration || in.longer ? std::nullopt : arrays_of_text(bytes);
  if (!configuration && !bits) {
    run.say(o.restore +
            " is not a backup: neither the 370 bytes of a configuration file nor "
            "three rows of 38 digits 0 and 1; nothing was written");
    return batch_status::refused;
  }
  std::uint8_t* arrays[3] = {warray1, warray2, warray3};
  if (configuration) {
    std::memcpy(databufout, bytes.data() + file_image, image_size);
    for (int a = 0; a < 3; ++a)
      std::memcpy(arrays[a], bytes.data() + file_array1 + a * array_bits, array_bits);
  } else {
    for (int a = 0; a < 3; ++a) std::copy_n(bits->begin() + a * array_bits, array_bits, arrays[a]);
  }
  if (run.interrupted_here()) return interrupted_status;
  run.transfer("restore", told::write, !configuration);
  if (power_detect() == 0) return no_power(run);
  const transfer t =
      configuration ? seq_write_built(Run::stage_shown) : seq_write_arrays(Run::stage_shown);
  run.on_interrupt(told::after);
  if (t == transfer::not_kept) return not_kept(run).status;
  if (t == transfer::failed) {
    run.say("fail!: the restore did not verify: " + run.differs());
    return batch_status::pager_failed;
  }
  run.say("restored " + o.restore + " and verified");
  return batch_status::done;
}

}  // namespace k40
