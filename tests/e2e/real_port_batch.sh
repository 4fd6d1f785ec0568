#!/usr/bin/env bash
# build/k40eedi's batch commands on a stand-in for its port library, without a terminal: --write of
# a file leaves the pager that k40eedi-sim's editor wrote with no rule of the chips broken,
# --verify and --read agree with it, a write keeps what the pager held and --restore puts it
# back, every fault of the simulated pager ends a write and a read as
# in the simulator, and the port is given back each time.
e2e_clock=virtual  # what the transfers leave, not how long they take
source "$(dirname "$0")/lib.sh"

# A configuration with another address 1, written by the editor and read into a file.
edited_pager edited.bin
cd "$work"
sim_read edited.bin changed.cfg

# batch STATUS ENVIRONMENT ARGS...: runs k40eedi on the stand-in, expecting STATUS.
batch() {
  local want=$1 environment=$2 status=0
  shift 2
  : >calls.log
  eval "$on_port $environment '$build/k40eedi' $port_args $*" </dev/null >out 2>err || status=$?
  [ "$status" = "$want" ] || fail "k40eedi $*: status $status, expected $want: $(cat err)"
  ! grep "^misuse" calls.log || fail "k40eedi $* used its port library against the manual"
  port_closed || fail "k40eedi $* did not give the port back: $(tail -n 2 calls.log)"
}

batch 0 "K40_STANDIN_PAGER=real.bin K40_STANDIN_TRACE=write.vcd" --write changed.cfg
[ "$(head -n 1 write.violations.txt)" = "0 violations" ] ||
  fail "the write broke the chips' rules: $(cat write.violations.txt)"
[ "$(tail -n 1 err)" = "k40eedi: written and verified" ] || fail "--write said: $(cat err)"
grep -qx "k40eedi: write: read-back" err || fail "--write showed no read-back stage: $(cat err)"
cmp -s real.bin edited.bin || fail "k40eedi --write left another pager than the editor's F1"

# Before the write, what the pager held is kept: the backup is those 370 bytes, listed in the
# index; --no-backup keeps nothing; a folder that cannot take the backup stops the write before
# the pager is written; a restore of the backup puts the pager back bit for bit.
backups=$XDG_STATE_HOME/k40eedi/backups
cp real.bin written.bin
perl -0777 -pe 'substr($_, 0, 256) ^= "\x01" x 256' written.bin >real.bin
cp real.bin held.bin
rm -rf "$backups"
batch 0 K40_STANDIN_PAGER=real.bin --write changed.cfg
kept=$(ls "$backups"/*.CFG)
[ "$(wc -l <<<"$kept")" = 1 ] || fail "--write kept $(wc -l <<<"$kept") backups"
cmp -s "$kept" held.bin || fail "the backup is not what the pager held before the write"
grep -qF "$(sha256sum "$kept" | cut -d' ' -f1)" "$backups/backups.csv" ||
  fail "the index does not list the backup: $(cat "$backups/backups.csv")"
cmp -s real.bin written.bin || fail "the write after the backup left another pager"
batch 0 K40_STANDIN_PAGER=real.bin --restore "'$kept'"
cmp -s real.bin held.bin || fail "--restore did not put back what the pager held"
[ "$(ls "$backups"/*.CFG | wc -l)" = 2 ] || fail "--restore kept no backup of what it replaced"
rm -rf "$backups"
batch 0 K40_STANDIN_PAGER=real.bin --no-backup --write changed.cfg
[ ! -e "$backups" ] || fail "--no-backup kept a backup"
cp held.bin real.bin
: >full
batch 2 K40_STANDIN_PAGER=real.bin --backup-dir full/backups --write changed.cfg
grep -qF "write file error!: the backup of what the pager holds could not be saved" err ||
  fail "an unwritable backup folder was not reported: $(cat err)"
cmp -s real.bin held.bin || fail "the write went on without its backup"
cp written.bin real.bin

batch 0 K40_STANDIN_PAGER=real.bin --verify changed.cfg
[ -z "$(cat out)" ] || fail "--verify found differences: $(cat out)"
batch 0 K40_STANDIN_PAGER=real.bin --read back.cfg
cmp -s back.cfg changed.cfg || fail "--read saved another file than the one written"

batch 1 "K40_STANDIN_PAGER=real.bin K40_STANDIN_FAULTS=no-power" --verify changed.cfg
grep -qF "No power supply error!" err || fail "no power was not reported at --verify: $(cat err)"

# Every fault of the simulated pager, as the simulator's own batch mode ends in it. A write fails
# with the words given, onto a pager whose every EEPROM byte differs from the file's in bit 0 (so
# that each page is written, one after the other, while the bits that stuck-bits sticks stay as
# the file has them); a read of the written pager ends with the status and the words given, and
# saves only what passed the checks. The write cycle and the drop-out strike only writes.
while IFS='|' read -r fault write_says read_status read_says; do
  rm -f back.cfg
  perl -0777 -pe 'substr($_, 0, 256) ^= "\x01" x 256' real.bin >fault.bin
  batch 1 "K40_STANDIN_PAGER=fault.bin K40_STANDIN_FAULTS=$fault" --write changed.cfg
  grep -qF "$write_says" err || fail "--write with $fault did not say $write_says: $(cat err)"
  [ "$fault" = no-power ] || grep -qF "fail!" err || fail "--write with $fault showed no fail!"
  ! grep -qF "written and verified" err || fail "--write with $fault was reported as verified"
  cp real.bin fault.bin
  batch "$read_status" "K40_STANDIN_PAGER=fault.bin K40_STANDIN_FAULTS=$fault" --read back.cfg
  if [ "$read_status" = 0 ]; then
    cmp -s back.cfg changed.cfg || fail "--read with $fault saved another file than the one written"
  else
    grep -qF "$read_says" err || fail "--read with $fault did not say $read_says: $(cat err)"
    [ ! -e back.cfg ] || fail "--read with $fault saved a file"
  fi
done <<'END'
no-power|No power supply error!|1|No power supply error!
no-eeprom|fail!: no answer from the EEPROM (it reads all FF); check the clip|1|Checksum error!
no-decoder|fail!: no answer from the decoder (it reads all 0); check the clip|1|Checksum error!
stuck-bits|fail!: the pager does not read back what was written: byte 42 sent |1|Checksum error!
slow-write| pages of the image were lost (pages 1, 2, ... 31): the EEPROM's write cycle is longer than this speed waits; try a slower --speed|0|
drop-out|fail!: no answer from the EEPROM (it reads all FF) and the decoder (it reads all 0)|0|
END
echo "ok"
