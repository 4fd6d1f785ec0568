// The command sequencer: write, read, save, load and exit, one step per key.
#pragma once

#include <cstdint>

// The steps of the commands, the values of `commode`.
namespace step {
inline constexpr std::uint8_t ask_exit = 0;  // Esc: the exit question
inline constexpr std::uint8_t exit_answer = 1;  // 'Y' ends the program
inline constexpr std::uint8_t read = 2;  // F2
inline constexpr std::uint8_t write = 3;  // F1
inline constexpr std::uint8_t back_to_fields = 4;  // the outcome is read: any key returns to the fields
inline constexpr std::uint8_t take_data = 5;  // 'Y' takes data read or loaded despite a checksum or data error
inline constexpr std::uint8_t save = 6;  // F3: the configuration must encode
inline constexpr std::uint8_t save_name = 7;  // the file name, key by key
inline constexpr std::uint8_t overwrite_answer = 8;  // 'Y' overwrites the existing file
inline constexpr std::uint8_t load = 9;  // F4
inline constexpr std::uint8_t load_name = 10;  // the file name, key by key
inline constexpr std::uint8_t no_power = 11;  // after the no-power message
inline constexpr std::uint8_t ask_correct_write = 12;  // F1 with folder lengths that do not fit
inline constexpr std::uint8_t correct_write_answer = 13;  // 'Y' corrects them and writes
inline constexpr std::uint8_t ask_correct_save = 14;  // F3 with folder lengths that do not fit
inline constexpr std::uint8_t correct_save_answer = 15;  // 'Y' corrects them and saves
inline constexpr std::uint8_t end = 255;  // the main loop ends
}  // namespace step

// A write or save that the encoder refuses: the message to show (msg::address_input_error,
// msg::same_address or msg::frames_differ) and the address (0-3) that receives the cursor, for
// conv_databufout's result `result`.
struct Refusal {
  std::uint8_t message;
  std::uint8_t address;
};
Refusal addressrefusal(std::uint8_t result);

// The configuration file `name` into databufin and rarray1-rarray3, as F4 loads it; 1 when it
// could be read.
std::uint8_t loadcfgfile(const char* name);
// databufout and warray1-warray3 as the configuration file `name`, as F3 saves them: under a
// temporary name beside it, renamed once all 370 bytes are written; 1 on success.
std::uint8_t savecfgfile(const char* name);

void setcom();
void comsave();
void command_startvalues();
