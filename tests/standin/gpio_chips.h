// What the stand-ins for libgpiod 1.6 (tests/standin/libgpiod.cpp) and 2.x (libgpiod2.cpp) share:
// the machine's GPIO chips as the kernel's character device keeps them, each line free, held by
// another consumer, or requested by the program with its direction, bias and level, and the
// adapter (wired as the stand-ins' own copy of the README's table says, or as K40_GPIO_WIRING)
// with the simulated pager of sim/ behind the lines of one chip. Each stand-in puts its library's
// objects over these. It is set up by the environment:
//
//   K40_GPIO_CHIPS     the chips, as NAME=LABEL:LINES words ("gpiochip0=pinctrl-bcm2711:58");
//                      the line n of every chip is called GPIOn. Unset: a Raspberry Pi 4's
//                      gpiochip0 (pinctrl-bcm2711, 58 lines) and gpiochip1
//                      (raspberrypi-exp-gpio, 8 lines); empty: none
//   K40_GPIO_ADAPTER   the chip whose lines the adapter is wired to; unset: the first chip; the
//                      name of no chip: no adapter
//   K40_GPIO_HELD      lines that another consumer holds, as CHIP:OFFSET=CONSUMER words
//   K40_GPIO_REFUSE    "permission": no chip can be opened (EACCES), as without the udev rule
//   K40_GPIO_WIRING    the adapter's wiring, a file as k40eedi --wiring takes it
//   K40_STANDIN_PAGER, K40_STANDIN_FAULTS, K40_STANDIN_TRACE, K40_STANDIN_LOG: the simulated
//                      pager and the call log (tests/standin/hardware.h). The log has a line for
//                      each request, release and close of the adapter's chip ("request gpiochip0
//                      output 17 27 ... by k40eedi", "release gpiochip0 13", "close gpiochip0")
//                      and a misuse line for what the library's manual leaves undefined or the
//                      kernel refuses. Those of the kernel and the adapter are logged here: a line
//                      requested twice, an adapter input requested as an output or without the
//                      pull-up its line needs, an output whose first value is not its rest, an
//                      output released away from its rest (a released line keeps driving its last
//                      level, as a Pi's does).
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace standin::chips {

// A library call's failure: errno set, and null or -1 returned.
template <typename T>
T* fail(int error) {
  errno = error;
  return nullptr;
}
inline int failed(int error) {
  errno = error;
  return -1;
}

enum class Bias { as_is, disabled, pull_up, pull_down };

// A line as the kernel keeps it.
struct Line {
  std::string name;        // GPIOn
  std::string held;        // the other consumer that holds it, or empty
  bool requested = false;  // by the program
  std::string consumer;    // of the program's request
  bool output = false;
  Bias bias = Bias::as_is;
  int value = 0;  // the level an output drives
};

struct Chip {
  std::string name, label;
  std::vector<Line> lines;
  std::vector<int> driven;       // by offset: -1 floats (its resistors), else the level
  const void* driver = nullptr;  // the open chip (the library's handle) whose lines drive the pins
};

// One line of a request: where, how, and an output's first level.
struct Setting {
  unsigned offset = 0;
  bool output = false;
  Bias bias = Bias::as_is;
  int value = 0;
};

// The machine's chips, in the order K40_GPIO_CHIPS gives them.
const std::vector<std::unique_ptr<Chip>>& all();
// The chip whose device file is `path` (/dev/NAME), for the library's open: null with errno
// EACCES (K40_GPIO_REFUSE), ENOENT (no such file), ENODEV (a character device that is no GPIO
// chip) or ENOTTY (another kind of file).
Chip* open_path(const std::string& path);
// Whether `path` is a GPIO chip's device file (no permission needed).
bool is_chip_path(const std::string& path);

// Whether the line is in use, by the program or another consumer, and by which consumer.
bool used(const Chip& chip, unsigned offset, std::string& consumer);
// Requests the lines of `settings` for the open chip `handle`, as the kernel does: EBUSY for a line
// another consumer holds, or one the program holds already (a misuse). An output takes its first
// value at once. Returns 0 or the errno. An empty consumer is the kernel's "?".
int request(Chip& chip, const void* handle, const std::vector<Setting>& settings,
            const std::string& consumer);
// Sets the outputs at offsets[k] to values[k] (0 or 1); the adapter follows.
void drive(Chip& chip, const void* handle, const unsigned* offsets, const int* values,
           std::size_t count);
// What a requested line reads: an output its level, an adapter input the pager's level, another
// input its bias (high unless pulled down).
int read(const Chip& chip, unsigned offset);
// The log's line for a release of `offsets` ("release gpiochip0 13"), and the release of one line.
void log_release(const Chip& chip, const std::vector<unsigned>& offsets);
void release(Chip& chip, unsigned offset);
// The library closes the open chip `handle`: where its lines drove the adapter, the pager is kept
// and the trace ended ("close gpiochip0").
void close(Chip& chip, const void* handle);

}  // namespace standin::chips
