// --write: a configuration file loaded as F4 takes it, then written and read back as F1 does.
#include <string>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/screen.h"
#include "40VK/sequence.h"
#include "app/batch_steps.h"
#include "app/serieslog.h"

namespace k40 {

// The one call of seq_write: the configuration written and read back, with its progress; the
// line it ends with is said and returned.
Written write_configuration(Run& run) {
  run.transfer("write", told::write);
  const Writeresult r = seq_write(Run::stage_shown);
  run.on_interrupt(told::after);
  if (r.outcome == transfer::no_power)
    return {no_power(run), serieslog::result_no_power, message_text(msg::no_power)};
  if (r.outcome == transfer::refused)
    return {refused_address(run, r.refusal, "nothing was sent"), serieslog::result_refused,
            message_text(refusalmsg(r.refusal))};
  if (r.outcome == transfer::not_kept) return not_kept(run);
  if (r.outcome == transfer::held)
    return {batch_status::done, serieslog::result_skipped,
            "the pager already holds what this write sends; nothing was written"};
  if (r.outcome == transfer::failed) {
    const std::string why = "fail!: " + run.differs();
    run.say(why);
    return {batch_status::pager_failed, serieslog::result_fail, why};
  }
  run.say("written and verified");
  return {batch_status::done, serieslog::result_ok, "written and verified"};
}

int write_command(Run& run) {
  const BatchOptions& o = run.options;
  if (const int status = load_checked(run, o.write, o.accept); status >= 0) return status;
  if (run.interrupted_here()) return interrupted_status;
  return write_configuration(run).status;
}

}  // namespace k40
