// Fuzz target: any bytes as a configuration file through k40eedi-cfg: its check (with the report
// of every check and correction), show as TOML and as JSON of the data as the answer 'Y' takes
// them, and the import of what show printed, which must build a file that passes the checks and
// shows and imports again as the same bytes. The seed corpus is that of the load target.
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cfgtext::Checks checks =
      cfgtext::check(cfgtext::as_loaded(cfgtext::Bytes(data, data + size)));
  (void)cfgtext::check_report(checks);
  (void)cfgtext::findings(checks);
  const std::string shown = cfgtext::to_toml(checks.corrected);
  (void)cfgtext::to_json(checks.corrected);
  fuzz::expect_sound(cfgtext::from_toml(shown, "show"), "import of what show printed");
  return 0;
}
