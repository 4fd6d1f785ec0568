// The PCF5001 array programmer: a one-screen bit editor for the decoder's three arrays.
#pragma once

#include <cstdint>

// The steps of the array programmer's commands, the values of `commode`.
namespace step5001 {
inline constexpr std::uint8_t ask_exit = 0;      // Esc: the exit question
inline constexpr std::uint8_t exit_answer = 1;   // 'Y' ends the program
inline constexpr std::uint8_t read = 2;          // F2
inline constexpr std::uint8_t write = 3;         // F1
inline constexpr std::uint8_t back_to_bits = 4;  // the outcome is read: any key returns to the bits
inline constexpr std::uint8_t no_power = 11;     // after the no-power message: any key returns
inline constexpr std::uint8_t end = 255;         // the keyboard loop ends
}  // namespace step5001

// The messages of dispcommsg5001.
namespace msg5001 {
inline constexpr std::uint8_t menu = 1;           // "[SP] SELECT  [F1] WR 5001 ..."
inline constexpr std::uint8_t exit_question = 2;  // "Exit? (Y/N)"
inline constexpr std::uint8_t reading = 3;        // "Read from PCF5001..."
inline constexpr std::uint8_t writing = 4;        // "Write to PCF5001..."
inline constexpr std::uint8_t verifying = 5;      // "Verifying..."
inline constexpr std::uint8_t no_power = 6;       // "No power supply error!"
}  // namespace msg5001

extern std::uint8_t xmode;  // cursor bit 0-37
extern std::uint8_t ymode;  // cursor row 0-2

void p5001eedi();
void initram5001();
void dispmenu5001();
void dispconfig5001();
void locate5001();
void dispcommsg5001(std::uint8_t commsg);
void setmode5001();
void setcom5001();

void p5001eed_startvalues();
