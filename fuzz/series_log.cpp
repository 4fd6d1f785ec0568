// Fuzz target: any text as the log of --resume, read against a series of three rows. A log that is
// taken must record only rows of the list, each line with that row's values and a result word of
// the series, and must read again as the same when written back as the series writes it.
#include <string>
#include <string_view>
#include <vector>

#include "app/serieslog.h"
#include "fuzz/support.h"

namespace {

namespace log = k40::serieslog;

const std::vector<std::string> keys = {"address.1.PN", "folder.0.Title"};
const log::Inputs inputs = {std::string(64, 'a'), std::string(64, 'b')};
const std::vector<log::Row> rows = {{{"1004000", ""}, std::string(64, '1')},
                                    {{"1004008", "=Station 2"}, std::string(64, '2')},
                                    {{"", "'quoted"}, std::string(64, '3')}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const log::Taken taken = log::read(text, keys, inputs, rows);
  if (!taken.error.empty()) {
    if (!taken.lines.empty() && taken.error.rfind("line ", 0) != 0)
      fuzz::fail("a refusal without its line after lines were taken: " + taken.error);
    return 0;
  }
  if (taken.done.size() != rows.size()) fuzz::fail("the rows done are not one per row");
  std::string again = log::header_line(keys, inputs);
  for (const std::string& l : taken.lines) again += l;
  const log::Taken second = log::read(again, keys, inputs, rows);
  if (!second.error.empty()) fuzz::fail("a log taken, written back, is refused: " + second.error);
  if (second.lines != taken.lines || second.done != taken.done)
    fuzz::fail("a log taken, written back, reads otherwise");
  return 0;
}
