// A stand-in for libieee1284 for the tests of the real-port program, written from the library's
// manual pages: the simulated adapter and pager of sim/ behind the IEEE 1284 line values. Loaded
// in front of the real library (LD_PRELOAD), it lets build/k40eedi run its very library calls
// against the simulated pager, and gives the failures a real port can have. It is set up by the
// environment:
//
//   K40_STANDIN_PORTS   the ports found, as NAME=BASE or NAME=BASE:FILE words ("parport1=0xd010
//                       parport0=0x378"); FILE is the port's file name, /dev/NAME where it is not
//                       given, none where it is empty. "0x378=0x378:/dev/port" is a port as the
//                       library offers it without ppdev: its guess of an address on /dev/port.
//                       Unset: parport0 at 0x378; empty: no port at all
//   K40_STANDIN_REFUSE  "open": ieee1284_open fails, permission denied (E1284_SYS, EACCES);
//                       "claim": ieee1284_claim fails, the port busy (E1284_SYS, EBUSY)
//   K40_STANDIN_PAGER, K40_STANDIN_FAULTS, K40_STANDIN_TRACE, K40_STANDIN_LOG: the simulated
//                       pager and the call log (tests/standin/hardware.h); the log has a line for
//                       each call ("open parport0", "claim parport0", ...) and a misuse line for
//                       the lines of an unclaimed port, a port opened twice, a port of a freed list
//
// The pager sits behind whichever port is opened.
#include <ieee1284.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/adapter_lines.h"
#include "tests/standin/hardware.h"

namespace {

// The five status lines and the four control lines, as the manual lists them.
constexpr int status_lines = S1284_NFAULT | S1284_SELECT | S1284_PERROR | S1284_NACK | S1284_BUSY;
constexpr int control_lines = C1284_NSTROBE | C1284_NAUTOFD | C1284_NINIT | C1284_NSELECTIN;

using standin::env;
using standin::give_up;
using standin::log;
using standin::Hardware;

// One port of the machine. Its parport is what the caller holds.
struct Port {
  parport pub{};
  std::string name, filename;
  bool listed = false;  // in a list that has not been freed
  bool open = false;
  bool claimed = false;
};

struct Machine {
  std::vector<std::unique_ptr<Port>> ports;
  std::unique_ptr<Hardware> hardware;  // while a port is open

  Machine() {
    const char* listed = std::getenv("K40_STANDIN_PORTS");
    std::istringstream words(listed != nullptr ? listed : "parport0=0x378");
    for (std::string word; words >> word;) {
      const auto eq = word.find('=');
      if (eq == std::string::npos) give_up("K40_STANDIN_PORTS: '" + word + "' is not NAME=BASE");
      auto p = std::make_unique<Port>();
      p->name = word.substr(0, eq);
      const auto colon = word.find(':', eq);
      p->filename = colon == std::string::npos ? "/dev/" + p->name : word.substr(colon + 1);
      p->pub.name = p->name.c_str();
      p->pub.base_addr = std::strtoul(word.substr(eq + 1, colon - eq - 1).c_str(), nullptr, 0);
      p->pub.filename = p->filename.empty() ? nullptr : p->filename.c_str();
      ports.push_back(std::move(p));
    }
  }
  // A program that ends with the port open (a signal, std::exit) still keeps the pager.
  ~Machine() {
    if (hardware) hardware->finish();
  }

  Port* find(const parport* pub) {
    for (auto& p : ports)
      if (&p->pub == pub) return p.get();
    return nullptr;
  }
};

Machine& machine() {
  static Machine m;
  return m;
}

// The port behind `pub` where the call may use it, else null with the misuse logged.
Port* usable(parport* pub, const char* call, bool needs_claim) {
  Port* p = machine().find(pub);
  if (p == nullptr) {
    log(std::string("misuse: ") + call + " on a port that no list gave");
    return nullptr;
  }
  if (!p->open || (needs_claim && !p->claimed)) {
    log(std::string("misuse: ") + call + " on " + p->name + ", which is not " +
        (p->open ? "claimed" : "open"));
    return nullptr;
  }
  return p;
}

}  // namespace

extern "C" {

int ieee1284_find_ports(parport_list* list, int flags) {
  log("find_ports");
  if (flags != 0) return E1284_NOTIMPL;
  auto& ports = machine().ports;
  list->portc = static_cast<int>(ports.size());
  list->portv = static_cast<parport**>(std::calloc(ports.size() + 1, sizeof(parport*)));
  if (list->portv == nullptr) return E1284_NOMEM;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    ports[i]->listed = true;
    list->portv[i] = &ports[i]->pub;
  }
  return E1284_OK;
}

// The ports stay: an open one lives on until it is closed, as the manual has it, and the others
// are taken back by the next list.
void ieee1284_free_ports(parport_list* list) {
  log("free_ports");
  for (int i = 0; i < list->portc; ++i)
    if (Port* p = machine().find(list->portv[i])) p->listed = false;
  std::free(list->portv);
  list->portv = nullptr;
  list->portc = 0;
}

int ieee1284_open(parport* pub, int flags, int* capabilities) {
  Port* p = machine().find(pub);
  if (p == nullptr || !p->listed || p->open) {
    log("misuse: open of a port that is " +
        std::string(p == nullptr ? "unknown" : p->open ? "open already" : "of a freed list"));
    return E1284_INVALIDPORT;
  }
  log("open " + p->name + ((flags & F1284_EXCL) != 0 ? " exclusive" : ""));
  if (env("K40_STANDIN_REFUSE") == "open") {
    errno = EACCES;
    return E1284_SYS;
  }
  if (machine().hardware) {  // one port at a time: it has the pager
    errno = EBUSY;
    return E1284_SYS;
  }
  static platform::RealClock host;  // the lines change when the program writes them
  machine().hardware = std::make_unique<Hardware>(host);
  p->open = true;
  if (capabilities != nullptr) *capabilities = CAP1284_RAW;
  return E1284_OK;
}

int ieee1284_close(parport* pub) {
  Port* p = usable(pub, "close", false);
  if (p == nullptr) return E1284_INVALIDPORT;
  log("close " + p->name);
  p->open = false;
  p->claimed = false;
  machine().hardware->finish();
  machine().hardware.reset();
  return E1284_OK;
}

int ieee1284_claim(parport* pub) {
  Port* p = usable(pub, "claim", false);
  if (p == nullptr) return E1284_INVALIDPORT;
  log("claim " + p->name);
  if (env("K40_STANDIN_REFUSE") == "claim") {
    errno = EBUSY;
    return E1284_SYS;
  }
  p->claimed = true;
  return E1284_OK;
}

void ieee1284_release(parport* pub) {
  Port* p = usable(pub, "release", true);
  if (p == nullptr) return;
  log("release " + p->name);
  p->claimed = false;
}

// The lines: libieee1284's values are the line levels; the simulated adapter has the PC
// registers, which the manual's S1284_INVERTED and C1284_INVERTED convert to and from.
int ieee1284_read_status(parport* pub) {
  if (usable(pub, "read_status", true) == nullptr) return E1284_INVALIDPORT;
  return (machine().hardware->adapter.in(adapter::status_register) ^ S1284_INVERTED) & status_lines;
}

void ieee1284_write_data(parport* pub, unsigned char dt) {
  if (usable(pub, "write_data", true) == nullptr) return;
  machine().hardware->adapter.out(adapter::data_register, dt);
}

void ieee1284_write_control(parport* pub, unsigned char ct) {
  if (usable(pub, "write_control", true) == nullptr) return;
  if ((ct & ~control_lines) != 0) log("misuse: write_control with bits that are no lines");
  machine().hardware->adapter.out(adapter::control_register,
                               static_cast<std::uint8_t>((ct & control_lines) ^ C1284_INVERTED));
}

}  // extern "C"
