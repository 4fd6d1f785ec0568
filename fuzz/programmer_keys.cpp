// Fuzz target: any keys through the array programmer (the bits, the write with its read-back
// check, the read, the exit) against the simulated pager on the virtual clock, with the
// invariants checked before every key. The first byte chooses the pager's faults
// (fuzz/support.h).
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::initialize(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_keys(rig::Personality::programmer, data, size);
  return 0;
}
