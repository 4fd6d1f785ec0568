// Fuzz target: any text through k40eedi-cfg's import (the text form of app/cfgtext.h), and its
// lines as the assignments KEY=VALUE of `set` on the editor's default file. Whatever either
// builds must pass the editor's load checks, and show and import again as the same bytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "sim/factory.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::expect_sound(cfgtext::from_toml(text, "fuzz"), "import");

  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const cfgtext::Bytes defaults(sim::factory_content().begin(), sim::factory_content().end());
  fuzz::expect_sound(cfgtext::with_changes(defaults, "fuzz", lines), "set");
  return 0;
}
