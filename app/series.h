// A series of pagers: one configuration written to pager after pager, each with the values of
// one row of a list, every pager connected recorded in a log.
#pragma once

#include "app/run_context.h"

namespace k40 {

// --write-each FILE --units LIST.csv --log LOG.csv [--resume]: every row is checked first (a
// refused row ends the command with batch_status::refused before any pager is touched); then,
// row after row, the technician connects a pager, it is written and read back as --write does,
// logged, and removed. A row is used up only by a write that verified. Runs on the context of
// run_batch (app/batch_run.h); returns the exit status: 0 when every row was written, 1 when rows
// are left, 130 after Ctrl-C. A stop signal logs the pager under way as stopped and says the
// summary before it goes on to its exit status.
int write_each_command(Run& run);

// --read-each FOLDER --log LOG.csv: each pager connected read as --read does and saved as
// FOLDER/NNN.CFG (counting on from the highest there, never over a file, passing over a number
// another program takes), logged with its four addresses, until Ctrl-C or, on the simulated
// bench, until no pager is left. A pager that cannot be saved (the folder full at 999, a disk
// error) stops the series with status 2 before the next pager. Returns 130 after Ctrl-C, else 0
// when every pager connected was read and saved and 1 otherwise.
int read_each_command(Run& run);

}  // namespace k40
