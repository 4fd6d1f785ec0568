// Port byte I/O: the parallel port's three registers go to the installed port backend, the
// interval timer's and the interrupt controller's ports to the emulated timer.
#include "console/console.h"
#include "console/platform.h"

namespace {
constexpr std::uint16_t parallel_first = 0x378, parallel_last = 0x37A;
bool parallel(std::uint16_t port) { return port >= parallel_first && port <= parallel_last; }
}  // namespace

std::uint8_t port_in(std::uint16_t port) {
  if (parallel(port)) return platform::port().in(port);
  return 0xFF;  // an unused port reads as a floating bus
}

void port_out(std::uint16_t port, std::uint8_t value) {
  if (parallel(port))
    platform::port().out(port, value);
  else
    platform::timer_out(port, value);
}
