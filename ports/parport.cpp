// The real parallel port through libieee1284: finding the ports, opening and claiming one, and the
// PC register view over libieee1284's line values (ports/ieee1284_lines.h).
#include "ports/parport.h"

#include <grp.h>
#include <ieee1284.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "console/adapter_lines.h"
#include "console/latch.h"
#include "ports/ieee1284_lines.h"

namespace platform {

namespace lines = ieee1284;

// The conversion's masks are libieee1284's own.
static_assert(lines::status_inverted == S1284_INVERTED);
static_assert(lines::status_busy == S1284_BUSY && lines::status_nack == S1284_NACK &&
              lines::status_perror == S1284_PERROR && lines::status_select == S1284_SELECT &&
              lines::status_nfault == S1284_NFAULT);
static_assert(lines::control_inverted == C1284_INVERTED);
static_assert(lines::control_nstrobe == C1284_NSTROBE && lines::control_nautofd == C1284_NAUTOFD &&
              lines::control_ninit == C1284_NINIT && lines::control_nselectin == C1284_NSELECTIN);

namespace {

constexpr char parport_devices[] = "/dev/parport";  // ppdev's devices, one for each port
constexpr char access_group_default[] = "lp";       // their group on Debian

class ParallelPort : public LatchedPort {
 public:
  explicit ParallelPort(parport* port) : port_(port) {
    // The BIOS's start value: nInit high, SelectIn active.
    control = lines::control_ninit | lines::control_nselectin;
    ieee1284_write_data(port_, lines::data_lines_of(data));
    ieee1284_write_control(port_, lines::control_lines_of(control));
  }
  ~ParallelPort() override {
    ieee1284_release(port_);
    ieee1284_close(port_);
  }

 protected:
  std::uint8_t read_status() override {
    const int s = ieee1284_read_status(port_);
    return s < 0 ? 0 : lines::status_register_of(static_cast<std::uint8_t>(s));
  }

  // The clock is read once the write has returned, when the pins have their new levels.
  std::uint64_t follow(std::uint16_t reg, std::uint8_t) override {
    if (reg == adapter::data_register)
      ieee1284_write_data(port_, lines::data_lines_of(data));
    else if (reg == adapter::control_register)
      ieee1284_write_control(port_, lines::control_lines_of(control));
    return clock().now();
  }

 private:
  parport* port_;
};

std::string device_of(const parport* port) { return port->filename; }

// The group that owns the device file gives access to it; root's group never counts as advice.
std::string access_group(const std::string& device) {
  struct stat st {};
  if (stat(device.c_str(), &st) == 0 && st.st_gid != 0)
    if (const group* g = getgrgid(st.st_gid); g != nullptr) return g->gr_name;
  return access_group_default;
}

// A port that the kernel lists has ppdev's device (/dev/parportN, or /dev/parports/N under
// devfs). Without one, libieee1284 offers the I/O ports themselves through /dev/port, and where
// the kernel knows no port at all it guesses the usual base addresses there: such a port may not
// exist, and driving its addresses would write to whatever answers at them.
bool kernel_port(const parport* port) {
  return port->filename != nullptr &&
         std::strncmp(port->filename, parport_devices, sizeof parport_devices - 1) == 0;
}

// What to tell the user when opening (`action` "open") or claiming ("claim") the port failed
// with libieee1284's `code` and the system's `error`.
std::string refusal(const char* action, const parport* port, int code, int error) {
  const std::string device = device_of(port);
  const std::string head = std::string("cannot ") + action + " " + device + ": ";
  const std::string load_ppdev =
      std::string("load the kernel modules parport_pc and ppdev, which give the port its own ") +
      "device /dev/parportN of the group " + access_group_default;
  if (error == EACCES || error == EPERM)
    return head + "permission denied; add yourself to the group " + access_group(device) +
           " and log in again";
  if (error == EBUSY)
    return head + "the port is busy; end the program or driver that uses it (a printer " +
           "spooler, the lp module) and try again";
  if (error == ENOENT || error == ENODEV || error == ENXIO)
    return head + std::strerror(error) + "; " + load_ppdev;
  if (code == E1284_INIT)
    return head + "the port could not be set up; another driver may hold it (a printer " +
           "spooler, the lp module): free it and try again";
  if (code == E1284_SYS && error != 0) return head + std::strerror(error);
  return head + "libieee1284 refused (error " + std::to_string(code) + ")";
}

// The ports that the kernel lists among those libieee1284 finds, in its order: into `list` (to
// be freed by ieee1284_free_ports), `kept` (the listed ports) and a description each. An empty
// string on success, else the message.
std::string find_ports(parport_list& list, std::vector<parport*>& kept,
                       std::vector<ParallelPortInfo>& ports) {
  ports.clear();
  kept.clear();
  list = parport_list{};
  if (const int code = ieee1284_find_ports(&list, 0); code != E1284_OK)
    return "cannot look for parallel ports: libieee1284 failed (error " + std::to_string(code) +
           ")";
  for (int i = 0; i < list.portc; ++i) {
    parport* p = list.portv[i];
    if (!kernel_port(p)) continue;
    kept.push_back(p);
    ports.push_back({p->name, p->base_addr, p->filename});
  }
  return {};
}

constexpr char none_found[] =
    "no parallel port found; connect the programming adapter to a parallel port and load the "
    "kernel modules parport_pc and ppdev (or use k40eedi-sim, the simulated pager)";

}  // namespace

std::string find_parallel_ports(std::vector<ParallelPortInfo>& ports) {
  parport_list list;
  std::vector<parport*> kept;
  const std::string error = find_ports(list, kept, ports);
  if (error.empty()) ieee1284_free_ports(&list);
  return error;
}

int default_parallel_port(const std::vector<ParallelPortInfo>& ports) {
  for (std::size_t i = 0; i < ports.size(); ++i)
    if (ports[i].base == adapter::port_base) return static_cast<int>(i);
  return ports.empty() ? -1 : 0;
}

std::string describe_parallel_ports(const std::vector<ParallelPortInfo>& ports) {
  int width = 0;
  for (const auto& p : ports) width = std::max(width, static_cast<int>(p.name.size()));
  const int chosen = default_parallel_port(ports);
  std::string s;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const ParallelPortInfo& p = ports[i];
    char base[24] = "-";
    if (p.base != 0) std::snprintf(base, sizeof base, "0x%lx", p.base);
    char line[256];
    std::snprintf(line, sizeof line, "%-*s  base %-7s  %s%s\n", width, p.name.c_str(), base,
                  p.device.empty() ? "-" : p.device.c_str(),
                  static_cast<int>(i) == chosen ? "  (the default)" : "");
    s += line;
  }
  return s;
}

std::unique_ptr<PortBackend> open_parallel_port(const std::string& name, std::string& error) {
  parport_list list;
  std::vector<parport*> kept;
  std::vector<ParallelPortInfo> found;
  if (error = find_ports(list, kept, found); !error.empty()) return nullptr;
  if (found.empty()) {
    ieee1284_free_ports(&list);
    error = none_found;
    return nullptr;
  }
  int index = default_parallel_port(found);
  if (!name.empty()) {
    index = -1;
    std::string names;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i].name == name) index = static_cast<int>(i);
      names += (names.empty() ? "" : ", ") + found[i].name;
    }
    if (index < 0) {
      ieee1284_free_ports(&list);
      error = "no parallel port named " + name + "; the ports found: " + names + " (" +
              program_name() + " --list-ports shows them)";
      return nullptr;
    }
  }
  // The list may go once the port is open: libieee1284 keeps an open port until it is closed.
  parport* port = kept[index];
  int caps = CAP1284_RAW;
  errno = 0;
  if (const int code = ieee1284_open(port, F1284_EXCL, &caps); code != E1284_OK) {
    error = refusal("open", port, code, errno);
    ieee1284_free_ports(&list);
    return nullptr;
  }
  ieee1284_free_ports(&list);
  if ((caps & CAP1284_RAW) == 0) {
    error = "cannot use " + device_of(port) + ": libieee1284 gives no pin-level access to it";
    ieee1284_close(port);
    return nullptr;
  }
  errno = 0;
  if (const int code = ieee1284_claim(port); code != E1284_OK) {
    error = refusal("claim", port, code, errno);
    ieee1284_close(port);
    return nullptr;
  }
  return std::make_unique<ParallelPort>(port);
}

}  // namespace platform
