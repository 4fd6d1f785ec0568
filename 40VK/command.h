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
inline constexpr std::uint8_t no_power = 11;  // after the no-power message: any key returns to the fields
inline constexpr std::uint8_t ask_correct_write = 12;  // F1 with folder lengths that do not fit
inline constexpr std::uint8_t correct_write_answer = 13;  // 'Y' corrects them and writes
inline constexpr std::uint8_t ask_correct_save = 14;  // F3 with folder lengths that do not fit
inline constexpr std::uint8_t correct_save_answer = 15;  // 'Y' corrects them and saves
inline constexpr std::uint8_t end = 255;  // the main loop ends
}  // namespace step

void setcom();
void comsave();
void command_startvalues();

// The outcomes that the editor and the array programmer print behind their messages, for the
// programs' record of a run.
namespace outcome {
inline constexpr std::uint8_t seen = 0;      // the key after an outcome, which brings the menu back
inline constexpr std::uint8_t verified = 1;  // "ok!" of a write
inline constexpr std::uint8_t failed = 2;    // "fail!" of a write; the read side holds the read-back
inline constexpr std::uint8_t saved = 3;     // "ok!" of a save
inline constexpr std::uint8_t write_file_error = 4;  // "write file error!"; filepath names the file
}  // namespace outcome
// Told of each outcome as it is printed; null: nobody is told.
extern void (*outcome_told)(std::uint8_t outcome);
void tell_outcome(std::uint8_t outcome);

// A write or save refused for conv_databufout's result r: the message that says why, and the
// address (0-3) that it concerns and that gets the cursor.
std::uint8_t refusalmsg(std::uint8_t r);
std::uint8_t refusaladdress(std::uint8_t r);

// A file to load as soon as the editor has drawn its first page (null for none), by the name it
// is given, with the checks and prompts of the load command; comstartload runs that load.
extern const char* startfile;
void comstartload();
