// Fuzz target: any keys through the editor's main loop (field selection, field editing, every
// command) against the simulated pager on the virtual clock, with the invariants checked before
// every key. The first byte chooses the pager's faults (fuzz/support.h).
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_keys(rig::Personality::editor, data, size);
  return 0;
}
