#!/usr/bin/env bash
# --load in the real binary: a configuration written by a batch --read of a pager the editor has
# changed shows on the first page before any key; a file that cannot be read says so; batch
# --write and --verify take the same file.
source "$(dirname "$0")/lib.sh"

# A pager with the PN of address 1 changed, written by the editor.
edited_pager pager.bin
cd "$work"
sim_read pager.bin changed.cfg

e2e_end
e2e_start 80 25 "'$build/k40eedi-sim' --fast --load changed.cfg"
wait_for "PN          : 1234560         2004008"
screen_text | grep -qF "[SP] SELECT  [F1] WR PAGER" || fail "the menu line is not shown"
leave_editor

e2e_end
e2e_start 80 25 "'$build/k40eedi-sim' --fast --load missing.cfg"
wait_for " Loading file... load file error!"
keys Space
wait_for "[SP] SELECT"
screen_text | grep -qF "PN          : 2004000         2004008" || fail "the defaults are not shown"
leave_editor

# The same file on a fresh pager, then compared with it.
"$build/k40eedi-sim" --fast --pager fresh.bin --write changed.cfg </dev/null 2>write.err ||
  fail "the batch write failed: $(cat write.err)"
"$build/k40eedi-sim" --fast --pager fresh.bin --verify changed.cfg </dev/null 2>verify.err ||
  fail "the batch verify failed: $(cat verify.err)"
cmp -s fresh.bin pager.bin || fail "the batch write left another pager than the editor's"
echo "ok"
