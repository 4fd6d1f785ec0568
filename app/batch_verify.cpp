// --verify: the pager read and compared with what --write FILE would send; the keys that differ,
// as k40eedi-cfg names them, go to the output stream.
#include <cstdio>
#include <string>
#include <vector>

#include "40VK/check.h"
#include "40VK/command.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "AT24C02/at24c02.h"
#include "PCF5001/pcf5001.h"
#include "app/batch_steps.h"
#include "app/keys.h"

namespace k40 {

namespace {

struct Shown {
  std::string key, sent, held;
};

// The places of the image and the decoder arrays in which the pager differs from what was built,
// for a pager that differs in no key: the checksum, an entry the build derives or fixes.
std::vector<Shown> unnamed_differences() {
  std::vector<Shown> v;
  using namespace layout;
  for (int i = 0; i < image_size; ++i)
    if (databufin[i] != databufout[i])
      v.push_back({textkeys::place_name(file_image + i), textkeys::hex2(databufout[i]),
                   textkeys::hex2(databufin[i])});
  const std::uint8_t* sent[3] = {warray1, warray2, warray3};
  const std::uint8_t* held[3] = {rarray1, rarray2, rarray3};
  const int places[3] = {file_array1, file_array2, file_array3};
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < array_bits; ++i)
      if (sent[n][i] != held[n][i])
        v.push_back({textkeys::place_name(places[n] + i), textkeys::hex2(sent[n][i]),
                     textkeys::hex2(held[n][i])});
  return v;
}

}  // namespace

int verify_command(Run& run) {
  const BatchOptions& o = run.options;
  if (const int status = load_checked(run, o.verify, o.accept); status >= 0) return status;
  if (const std::uint8_t r = seq_build(); r != encode::ok)
    return refused_address(run, r, "nothing was compared");
  // The keys as k40eedi-cfg show would print the file: its fields and its read side.
  const std::vector<std::string> sent = textkeys::values();
  if (run.interrupted_here()) return interrupted_status;
  run.transfer("verify", told::verify);
  if (seq_read(Run::stage_shown) == transfer::no_power) return no_power(run);
  if (run.interrupted_here()) return interrupted_status;
  run.on_interrupt(told::after);
  if (read_side_as_sent() == 1) {
    run.say("verified: the pager holds what " + o.verify + " writes");
    return batch_status::done;
  }
  // The pager's data decoded as it is: the checks would change what is to be compared.
  backup_read_side();
  const std::uint8_t found = chkreadside();
  restore_read_side();
  conv_databufin();
  const std::vector<std::string> held = textkeys::values();
  const std::vector<textkeys::Key>& keys = textkeys::all();
  std::vector<Shown> differ;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (sent[i] != held[i]) differ.push_back({textkeys::dotted(keys[i]), sent[i], held[i]});
  if (differ.empty()) differ = unnamed_differences();
  run.end_progress_line();
  for (const Shown& d : differ)
    std::fprintf(run.out(), "%s: file %s, pager %s\n", d.key.c_str(),
                 textkeys::toml_string(d.sent).c_str(), textkeys::toml_string(d.held).c_str());
  std::fflush(run.out());
  std::string why = std::to_string(differ.size()) + (differ.size() == 1 ? " key" : " keys");
  if (found != readcheck::passed) why += "; its data: " + check_text(found);
  run.say("the pager differs from " + o.verify + " in " + why);
  return batch_status::pager_failed;
}

}  // namespace k40
