// --read-each: each pager connected read as --read does, saved as FOLDER/NNN.CFG under the next
// free number and logged with its four addresses, until Ctrl-C or, on the simulated bench, until
// no pager is left.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "40VK/command.h"
#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/file.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "40VK/sequence.h"
#include "PCF5001/pcf5001.h"
#include "app/csv.h"
#include "app/series.h"
#include "app/series_parts.h"
#include "app/stop.h"
#include "console/console.h"
#include "console/safe_write.h"

namespace k40 {

using namespace series;

namespace {

using serieslog::result_ok;

// Shown for a Ctrl-C while a pager is being read; between pagers interrupt_waiting takes its
// place.
const char* const interrupt_reading =
    "interrupted: stopping once this pager has been read, saved and logged";

constexpr int number_digits = 3;  // FOLDER/NNN.CFG
// The largest number that number_digits digits can show; raising one without the other would break
// the name test and the cutting of names below.
constexpr int number_max = 999;
constexpr char saved_extension[] = ".CFG";

// The highest NNN of the folder's NNN.CFG files, letter case aside; 0 for none, -1 when the folder
// cannot be read.
int highest_number(const std::string& folder) {
  // The 4 below is the length of ".CFG". "007.cfg" has 7 characters, its first three are digits
  // and its ending matches once in capitals, so it gives 7; "1234.CFG" has 8 and is passed over. A
  // lone "000.CFG" gives 0, the same as an empty folder.
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return -1;
  int highest = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() != number_digits + 4) continue;
    if (name.substr(0, number_digits).find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::string ext = name.substr(number_digits);
    // toupper is undefined for negative values, so a char above 127 must go through unsigned char.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext != saved_extension) continue;
    highest = std::max(highest, std::atoi(name.substr(0, number_digits).c_str()));
  }
  ::closedir(d);
  return highest;
}

// The folder must not be empty, since back() is taken of it. "out" and "out/" with 7 both give
// "out/007.CFG".
std::string numbered(const std::string& folder, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%0*d%s", number_digits, n, saved_extension);
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string folder_full(const std::string& folder) {
  return folder + " is full: it holds " + numbered(folder, number_max) +
         ", the last number; the series stops. Give another folder for the next pagers";
}

// The configuration read saved under the next free number from `after` on, made only where no
// file has the name: a number another program takes meanwhile is passed over. The name saved,
// or empty with `why` set.
std::string save_numbered(const std::string& folder, int after, std::string& why) {
  // Gaps below `after` are not filled: with 001 and 004 there, the search starts at 005.
  for (int n = after + 1; n <= number_max; ++n) {
    const std::string file = numbered(folder, n);
    if (fileexist(file.c_str()) == 1) continue;
    file_save_only_new();
    if (seq_save(file.c_str()) == 1) return file;
    // Only a name lost to another program between the test and the save moves on to the next
    // number; other failures end the search, as a higher number would not cure them.
    if (!file_save_lost_name()) {
      why = "cannot save " + file + ": " + platform::save_failure();
      return {};
    }
  }
  why = folder_full(folder);
  return {};
}

}  // namespace

int read_each_command(Run& run) {
  const BatchOptions& o = run.options;
  int number = highest_number(o.read_each);
  if (number < 0) {
    run.say("cannot read the folder " + o.read_each +
            "; no pager was touched. Give a folder for the pagers' files");
    return batch_status::refused;
  }
  if (number >= number_max) {
    run.say(o.read_each + " is full: it holds " + numbered(o.read_each, number_max) +
            ", the last number; no pager was touched. Give another folder");
    return batch_status::refused;
  }
  // Tried before make_log, so that a folder that refuses files leaves no new log behind.
  if (const std::string why = platform::save_refusal(numbered(o.read_each, number + 1));
      !why.empty()) {
    run.say(why + "; no pager was touched. Give a folder for the pagers' files that you may write");
    return batch_status::refused;
  }
  Series s;
  std::vector<std::string> header = {"time", "pager", "file"};
  for (int a = 1; a <= 4; ++a) header.push_back("address." + std::to_string(a) + ".PN");
  for (const char* c : {"result", "reason", "sha256 read", "before sha256", "before addresses"})
    header.emplace_back(c);
  // Twelve columns: three, four addresses and five more. The two lines built below, for a pager
  // read and for one stopped, must keep this number and order.
  s.header = csv::guarded_line(header);
  if (const int status = make_log(run, s, "Give a new name for --log"); status >= 0) return status;
  const std::uint8_t speed = syncdelay;
  int connected = 0;
  // A status of 0 or more is returned as given; -1 lets the failures decide, so one failed pager
  // among ten gives pager_failed.
  auto summary = [&run, &s](int status) {
    run.say("series: " + std::to_string(s.done) + " read, " + std::to_string(s.failed) + " failed");
    if (status >= 0) return status;
    return s.failed == 0 ? batch_status::done : batch_status::pager_failed;
  };
  bool reading = false;  // a pager is being read: a stop logs it
  try {
    for (;;) {
      run.on_interrupt(interrupt_waiting);
      // The folder is looked at again for each pager, since other programs may add files. Taking
      // the larger value keeps the count from falling back when files are removed or the folder
      // gives -1.
      if (std::max(number, highest_number(o.read_each)) >= number_max) {
        run.say(folder_full(o.read_each));
        return summary(batch_status::refused);
      }
      run.say("connect the next pager (" + std::to_string(s.done) + " read so far)");
      const Power p = wait_power(run, true);
      if (p == Power::interrupted) return summary(interrupted_status);
      if (p == Power::used_up) {
        run.say("the bench has no more pagers; the series ends");
        return summary(-1);
      }
      // Counts failed pagers too, so it differs from the file number: with 007.CFG there, the
      // first pager is logged as 1 and saved as 008.CFG.
      ++connected;
      textkeys::start_with(Bytes(layout::file_size, 0));
      // Must follow start_with, which sets the editor's defaults and with them another speed.
      syncdelay = speed;
      reading = true;
      Written w = read_configuration(run, o.accept, interrupt_reading);
      // Not reached when the read throws, so the flag is still set in the catch below, which then
      // logs the pager as stopped.
      reading = false;
      std::string file, hash;
      std::vector<std::string> pns(4);
      std::string unsaved;  // why a pager read could not be saved: the series stops
      if (w.result == result_ok) {
        std::string why;
        // A refused address fails this pager alone: `unsaved` stays empty, so the series goes on
        // to the next.
        if (seq_build() != encode::ok) {
          w.status = batch_status::refused;
          w.result = serieslog::result_fail;
          w.reason = "an address refused by the editor's checks";
        } else if (file = save_numbered(o.read_each, std::max(number, highest_number(o.read_each)),
                                        why);
                   file.empty()) {
          w.status = batch_status::refused;
          w.result = serieslog::result_fail;
          w.reason = why;
          // The text for a full folder already says that the series stops; other reasons get that
          // ending here.
          unsaved = why == folder_full(o.read_each)
                        ? why
                        : why + "; the series stops. Free the disk or give a folder you may write";
        } else {
          // The number is cut from the end of the name: "out/012.CFG" gives "012", so 12. It can
          // be more than one above the last when numbers were passed over.
          number = std::atoi(file.substr(file.size() - number_digits - 4, number_digits).c_str());
          const Bytes saved = textkeys::write_side();
          hash = sha256_hex(saved.data(), saved.size());
          for (int a = 0; a < 4; ++a)
            pns[static_cast<std::size_t>(a)] =
                textkeys::value(textkeys::all()[static_cast<std::size_t>(
                    textkeys::find("address." + std::to_string(a + 1), field::pn))]);
          run.say("read and saved to " + file);
        }
        // A failed save is not said here but after the log is written, so it is said once.
        if (w.result != result_ok && unsaved.empty()) run.say(w.reason);
      }
      std::vector<std::string> line = {utc_now(), std::to_string(connected), file};
      line.insert(line.end(), pns.begin(), pns.end());
      line.push_back(w.result);
      line.push_back(w.reason);
      line.push_back(hash);
      line.push_back(w.held_sha256);
      line.push_back(w.held_addresses);
      s.logged.push_back(csv::guarded_line(line));
      if (w.result == result_ok)
        ++s.done;
      else
        ++s.failed;
      reset_5001();
      // Written before `unsaved` or Ctrl-C ends the series, so that the last pager is in the log
      // either way.
      if (!write_log(run, s)) return summary(batch_status::refused);
      if (!unsaved.empty()) {
        run.say(unsaved);
        return summary(batch_status::refused);
      }
      if (run.interrupted_here()) return summary(interrupted_status);
      run.on_interrupt(interrupt_waiting);
      run.say("remove the pager");
      // Without this wait a pager still connected would be read again as the next one. used_up
      // comes only when waiting for a pager, so it needs no test here.
      if (wait_power(run, false) == Power::interrupted) return summary(interrupted_status);
    }
  } catch (const platform::Stopped& stop) {
    // The lines go to rest before the slower work on the log.
    adapter_rest();
    if (reading) {
      std::vector<std::string> line = {utc_now(),
                                       std::to_string(connected),
                                       "",
                                       "",
                                       "",
                                       "",
                                       "",
                                       serieslog::result_stopped,
                                       stopped_reason(stop),
                                       "",
                                       "",
                                       ""};
      s.logged.push_back(csv::guarded_line(line));
      ++s.failed;
    }
    // A failure is said by write_log itself; its result is dropped, as is the summary's, because
    // the stop decides the exit status.
    write_log(run, s);
    summary(-1);
    throw;
  }
}

}  // namespace k40
