// The command sequences without their screen: the write with its read-back check, the read, the
// load and the save of a configuration file, and the build of what a write or save sends. The
// editor's commands and the batch commands both run them; each shows the progress its own way
// through the stage report.
#pragma once

#include <cstdint>

// Where a transfer has got to.
namespace stage {
inline constexpr std::uint8_t start = 0;      // power is there and the command begins
inline constexpr std::uint8_t reset = 1;      // the decoder is reset and the bus taken
inline constexpr std::uint8_t image = 2;      // the EEPROM image goes out or comes in
inline constexpr std::uint8_t arrays = 3;     // the three decoder arrays
inline constexpr std::uint8_t read_back = 4;  // a write is read back
inline constexpr std::uint8_t verified = 5;   // the read-back equals what was sent
inline constexpr std::uint8_t failed = 6;     // it differs
inline constexpr std::uint8_t keep = 7;       // what the pager holds is read for its backup
}  // namespace stage
using stagereport = void (*)(std::uint8_t stage);

// What a write or a read ends in.
enum class transfer : std::uint8_t {
  refused,   // the configuration does not encode (a write only): nothing was sent
  no_power,  // the adapter reports no supply: nothing was sent
  verified,  // written, and the read-back equals it
  failed,    // written, but the read-back differs
  done,      // read into databufin and rarray1-rarray3
  not_kept,  // what the pager held could not be kept (console/backup.h): nothing was written
  held,      // the pager already holds what the write sends (console/backup.h): nothing written
};
// A write's outcome, with conv_databufout's refusal (encode::bad_pn to encode::frames_34) when
// the outcome is transfer::refused, and encode::ok otherwise.
struct Writeresult {
  transfer outcome;
  std::uint8_t refusal;
};

void backup_read_side();   // databufin, rarray1-rarray3 into tempdatabufin, tarray1-tarray3
void restore_read_side();  // and back
// 1 when the read side holds what was built to be sent: the decoder arrays (rarray1-rarray3
// against warray1-warray3), and with them the image (databufin against databufout).
std::uint8_t arrays_as_sent();
std::uint8_t read_side_as_sent();

// What the pager held before a write, read into buffers of its own so that databufin and
// rarray1-rarray3 stay as they are: the image (the editor's writes) and the three decoder arrays.
extern std::uint8_t keptbufin[256];
extern std::uint8_t karray1[38], karray2[38], karray3[38];
// Inside a write's bus bracket (after its reset_5001, and its ini_pin when `with_image` is 1):
// reads what the pager holds into keptbufin (when `with_image`) and karray1-karray3 and hands it
// to backup_keep. 1 when it was kept or no backup is wanted (then nothing is read), 0 when it
// could not be kept.
std::uint8_t seq_keep(std::uint8_t with_image);
void sequence_startvalues();

// databufout and warray1-warray3 from the configuration; conv_databufout's result.
std::uint8_t seq_build();
// The transfers themselves, the bus left held for what follows: databufout and warray1-warray3
// into the pager after the decoder's reset; the pager into databufin and rarray1-rarray3.
void seq_send(stagereport report);
void seq_receive(stagereport report);
// The write: power test, build, backup, transfer, read-back and comparison. The read side is as
// before.
Writeresult seq_write(stagereport report);
// databufout and warray1-warray3 as they stand into the pager, after the decoder's reset and the
// backup of what it held, with the read-back and comparison: the part of seq_write after the
// build, for a restore that writes a backup's bytes unchanged. The caller has tested the power.
transfer seq_write_built(stagereport report);
// warray1-warray3 into the decoder alone, after its reset and the backup of what it held, read
// back into rarray1-rarray3 and compared: the array programmer's write. The caller has tested the
// power; rarray1-rarray3 then hold what was read back (as they were, when nothing was kept).
transfer seq_write_arrays(stagereport report);
// The read into databufin and rarray1-rarray3, after the power test and a backup of the read side.
transfer seq_read(stagereport report);
// The four parts of the file `name` into databufin and rarray1-rarray3; 1 when all were read.
std::uint8_t seq_load(const char* name);
// Builds the configuration and writes it whole to the file `name`; 1 when it was saved.
std::uint8_t seq_save(const char* name);
// Writes databufout and warray1-warray3 as the file `name`, whole or not at all; true when saved.
bool write_file(const char* name);

