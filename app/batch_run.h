// A batch command run: the one that the options give, on a run context (app/run_context.h) made
// for the run over the adapter and clock installed.
#pragma once

#include <cstdio>

#include "app/batch.h"

namespace k40 {

// Runs the batch command on the adapter and clock installed. Progress goes to `err`, rewritten in
// place on one line when `err` is a terminal, the keys in which a verify differs to `out`, and
// the result is the last line on `err`. Returns the exit status.
int run_batch(const BatchOptions& options, const char* program, std::FILE* out, std::FILE* err,
              bool err_is_terminal);
int run_batch(const BatchOptions& options, const char* program);  // stdout and stderr

}  // namespace k40
