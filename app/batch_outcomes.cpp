// The lines that end a transfer which did not happen: no power, no backup, an address refused.
#include <string>

#include "40VK/command.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "40VK/screen.h"
#include "app/batch_steps.h"
#include "app/program.h"
#include "app/serieslog.h"
#include "console/backup.h"

namespace k40 {

// Cuts the message from the question to its end, since a batch command has nobody to answer Y or
// N; a message without the question comes back whole.
std::string message_text(std::uint8_t commsg) {
  std::string s = message_words(commsg);
  if (const auto q = s.find(" Continue? (Y/N)"); q != std::string::npos) s.erase(q);
  return s;
}

int no_power(Run& run) {
  run.say(message_text(msg::no_power) +
          ": the adapter reports no supply for the pager; switch it on and try again");
  return batch_status::pager_failed;
}

// The same sentence is said and returned in the result; only the spoken line adds the advice on
// options. Without a keeper the cause in the parentheses is empty.
Written not_kept(Run& run) {
  const platform::BackupKeeper* k = platform::backup_keeper();
  const std::string cause = k != nullptr ? k->why() : std::string();
  const std::string why =
      "write file error!: the backup of what the pager holds could not be saved (" + cause +
      "); nothing was written to the pager";
  run.say(why + ". Give --backup-dir a folder you may write, or --no-backup to write without one");
  return {batch_status::refused, serieslog::result_no_backup, why};
}

int refused_address(Run& run, std::uint8_t r, const char* outcome) {
  // refusaladdress counts from 0 and the text from 1. The two frames codes concern a pair: a 2
  // from it gives a = 3, told as "addresses 3 and 4".
  const int a = refusaladdress(r) + 1;
  const std::string which = r == encode::frames_12 || r == encode::frames_34
                                ? "addresses " + std::to_string(a) + " and " + std::to_string(a + 1)
                                : "address " + std::to_string(a);
  run.say(message_text(refusalmsg(r)) + " (" + which + "); " + outcome);
  return batch_status::refused;
}

}  // namespace k40
