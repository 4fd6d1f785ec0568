// Data into the configuration as the editor takes it: a file as F4 loads it, and the checks of
// F2 and F4 on what was read or loaded, with their refusals unless --accept takes the data as
// corrected.
#include <cerrno>
#include <cstring>
#include <string>

#include "40VK/check.h"
#include "40VK/command.h"
#include "40VK/image.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "app/batch_steps.h"
#include "console/input_file.h"

namespace k40 {

std::string check_text(std::uint8_t found) {
  return message_text(found == readcheck::checksum_error ? msg::checksum_error : msg::data_error);
}

int take_read_side(Run& run, const std::string& whose, bool accept, int status,
                   const char* nothing) {
  if (const std::uint8_t found = chkreadside(); found != readcheck::passed) {
    if (!accept) {
      run.say(whose + ": " + check_text(found) + "; " + nothing +
              ". Add --accept to take the data as the checks correct it");
      return status;
    }
    run.say("warning: " + whose + ": " + check_text(found) +
            "; taking the data as the checks corrected it");
  }
  conv_databufin();
  if (chk_pboxlength() != 1) {
    if (!accept) {
      run.say(whose + ": the public folder lengths do not fit in the pager's 100 slots; " +
              nothing + ". Add --accept to correct them as the editor does");
      return status;
    }
    correct_pboxlength();
    run.say("warning: " + whose +
            ": the public folder lengths did not fit in 100 slots and were "
            "corrected");
  }
  return -1;
}

int load_checked(Run& run, const std::string& file, bool accept) {
  errno = 0;
  if (seq_load(file.c_str()) != 1) {
    const int error = errno;
    const std::string why = platform::read_refusal(file);
    run.say("load file error!: " +
            (!why.empty() ? why : "cannot read " + file + ": " + std::strerror(error)));
    return batch_status::refused;
  }
  if (const std::string note = short_file_note(file); !note.empty()) run.say(note);
  return take_read_side(run, file, accept, batch_status::refused, "nothing was sent");
}

}  // namespace k40
