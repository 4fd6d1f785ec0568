#include "console/parport.h"

#include <ieee1284.h>

namespace platform {

namespace {

class ParallelPort : public PortBackend {
 public:
  ParallelPort(parport_list list, parport* port) : list_(list), port_(port) {
    ieee1284_write_data(port_, data_);
    ieee1284_write_control(port_, static_cast<unsigned char>(control_ ^ C1284_INVERTED));
  }
  ~ParallelPort() override {
    ieee1284_release(port_);
    ieee1284_close(port_);
    ieee1284_free_ports(&list_);
  }

  // libieee1284 speaks IEEE 1284 levels; the program expects the PC registers, in which BUSY
  // (status bit 7) and nStrobe, nAutoFd, nSelectIn (control bits 0, 1, 3) are inverted. The data
  // and control latches cannot be read back reliably, so the last written bytes are kept here.
  std::uint8_t in(std::uint16_t reg) override {
    switch (reg) {
      case 0x378: return data_;
      case 0x379: {
        const int s = ieee1284_read_status(port_);
        return s < 0 ? 0 : static_cast<std::uint8_t>(s ^ S1284_INVERTED);
      }
      default: return control_;
    }
  }

  void out(std::uint16_t reg, std::uint8_t value) override {
    if (reg == 0x378) {
      data_ = value;
      ieee1284_write_data(port_, value);
    } else if (reg == 0x37A) {
      control_ = value;
      ieee1284_write_control(port_, static_cast<unsigned char>(value ^ C1284_INVERTED));
    }
  }

 private:
  parport_list list_;
  parport* port_;
  std::uint8_t data_ = 0x00;
  std::uint8_t control_ = 0x0C;  // the BIOS's start value: nInit high, SelectIn active
};

}  // namespace

std::unique_ptr<PortBackend> open_parallel_port(std::string& error) {
  parport_list list{};
  if (ieee1284_find_ports(&list, 0) != E1284_OK) {
    error = "cannot look for parallel ports (libieee1284 failed).";
    return nullptr;
  }
  if (list.portc == 0) {
    ieee1284_free_ports(&list);
    error = "no parallel port found. Connect the programming adapter to the first parallel port "
            "(parport0; the ppdev or parport_pc kernel module must be loaded), or use "
            "k40eedi-sim to work with the simulated pager.";
    return nullptr;
  }
  // The first port: the one at 0x378 where there is one, else the first the system lists.
  parport* port = list.portv[0];
  for (int i = 0; i < list.portc; ++i)
    if (list.portv[i]->base_addr == 0x378) port = list.portv[i];
  int caps = CAP1284_RAW;
  if (ieee1284_open(port, F1284_EXCL, &caps) != E1284_OK) {
    error = std::string("cannot open the parallel port ") + port->name +
            ": this machine may have no such port, it may be in use, or this user lacks access "
            "to it (for /dev/parport0, membership of the group lp). k40eedi-sim works with the "
            "simulated pager.";
    ieee1284_free_ports(&list);
    return nullptr;
  }
  if (ieee1284_claim(port) != E1284_OK) {
    error = std::string("cannot claim the parallel port ") + port->name + ": it is in use.";
    ieee1284_close(port);
    ieee1284_free_ports(&list);
    return nullptr;
  }
  return std::make_unique<ParallelPort>(list, port);
}

}  // namespace platform
