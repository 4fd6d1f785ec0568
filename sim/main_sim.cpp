// k40eedi-sim: the program on a simulated adapter and pager, in the terminal.
#include <cstdio>
#include <exception>

#include "40VK/k40eedi.h"
#include "console/terminal.h"
#include "sim/adapter.h"

int main(int argc, char* argv[]) {
  sim::Adapter adapter;
  platform::RealClock clock;
  int status = 0;
  try {
    auto terminal = platform::open_terminal();
    platform::install(terminal.get(), &adapter, &clock);
    status = k40::main(argc, argv);
    terminal->present();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "k40eedi-sim: %s\n", e.what());
    return 1;
  }
  return status;
}
