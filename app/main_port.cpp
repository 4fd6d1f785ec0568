// k40eedi: the program on the programming adapter at the first parallel port, in the terminal.
#include <cstdio>
#include <exception>
#include <string>

#include "app/program.h"
#include "console/parport.h"
#include "console/terminal.h"

int main(int argc, char* argv[]) {
  std::string error;
  auto port = platform::open_parallel_port(error);
  if (!port) {
    std::fprintf(stderr, "k40eedi: %s\n", error.c_str());
    return 1;
  }
  platform::RealClock clock;
  try {
    auto terminal = platform::open_terminal();
    platform::install(terminal.get(), port.get(), &clock);
    const int status = k40::main(argc, argv);
    terminal->present();
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "k40eedi: %s\n", e.what());
    return 1;
  }
}
