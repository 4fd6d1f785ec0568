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
}  // namespace stage
using stagereport = void (*)(std::uint8_t stage);

// What a write or a read ends in, beyond conv_databufout's refusals (encode::bad_pn to
// encode::frames_34), which a write passes on as they are.
namespace transfer {
inline constexpr std::uint8_t no_power = 10;  // the adapter reports no supply: nothing was sent
inline constexpr std::uint8_t verified = 11;  // written, and the read-back equals it
inline constexpr std::uint8_t failed = 12;    // written, but the read-back differs
inline constexpr std::uint8_t done = 13;      // read into databufin and rarray1-rarray3
}  // namespace transfer

void backup_read_side();   // databufin, rarray1-rarray3 into tempdatabufin, tarray1-tarray3
void restore_read_side();  // and back

// databufout and warray1-warray3 from the configuration; conv_databufout's result.
std::uint8_t seq_build();
// The transfers themselves, the bus left held for what follows: databufout and warray1-warray3
// into the pager after the decoder's reset; the pager into databufin and rarray1-rarray3.
void seq_send(stagereport report);
void seq_receive(stagereport report);
// The write: power test, build, transfer, read-back and comparison. The read side is as before.
std::uint8_t seq_write(stagereport report);
// The read into databufin and rarray1-rarray3, after the power test and a backup of the read side.
std::uint8_t seq_read(stagereport report);
// The four parts of the file `name` into databufin and rarray1-rarray3; 1 when all were read.
std::uint8_t seq_load(const char* name);
// Builds the configuration and writes it whole to the file `name`; 1 when it was saved.
std::uint8_t seq_save(const char* name);
// Writes databufout and warray1-warray3 as the file `name`, whole or not at all; true when saved.
bool write_file(const char* name);

