// The exit statuses of the three programs, one rule for all of them. The text is the end of each
// program's --help; the manual pages and the README state it in the same words (the manual-page
// check compares them).
#pragma once

namespace k40 {

inline constexpr char exit_status_help[] =
    "Exit status, the same for k40eedi, k40eedi-sim and k40eedi-cfg:\n"
    "  0      done; check: the file passes; diff: the files are the same\n"
    "  1      the pager work failed or found a difference, or the hardware is not\n"
    "         to be had: no power, fail!, a pager whose data fail the checks or\n"
    "         differ from the file, a port that is missing or busy, a pager file\n"
    "         busy (locked by another k40eedi-sim) or replaced by another program\n"
    "         during the run, a terminal that cannot be used; check: the file\n"
    "         fails; diff: the files differ\n"
    "  2      a usage or file error (a file or folder that cannot be read or\n"
    "         written), data refused (a file whose data fail the checks, a text\n"
    "         or value refused), an address refusal\n"
    "  128+N  ended by signal N (130 for Ctrl-C, 143 for SIGTERM)\n";

}  // namespace k40
