// Fuzz target: any keys through the array programmer (the bits, the write with its read-back
// check, the read, the exit) against the simulated pager on the virtual clock, with the
// invariants checked before every key. The first byte chooses the pager's faults
// (fuzz/support.h).
#include "fuzz/support.h"

K40_FUZZ_KEY_TARGET(rig::Personality::programmer)
