// A stand-in for libftdi1 for the tests of the real-port program, written from the library's
// header and manual and FTDI's description of the MPSSE command set: FT232H and FT2232H devices
// whose MPSSE engine interprets the command stream, with the adapter (wired by the default
// wiring, or the one in K40_FTDI_WIRING) and the simulated pager of sim/ behind its pins. Loaded
// in front of the real library (LD_PRELOAD), it lets build/k40eedi run its very library calls
// against the simulated pager, and gives the failures a real adapter can have. The engine runs on
// a device clock of its own, which the simulated chips see; it runs each transfer when it
// arrives. It is set up by the environment:
//
//   K40_FTDI_DEVICES      the devices on the USB, as SERIAL or SERIAL=VID:PID words
//                         ("K40A0001=0403:6014 K40B0002=0403:6010"; VID:PID is 0403:6014 where
//                         it is not given). Unset: one FT232H, K40A0001; empty: none
//   K40_FTDI_REFUSE       "permission": no access to the device (its strings cannot be read and
//                         ftdi_usb_open_dev fails with -4, as libusb_open does without the udev
//                         rule); "busy": another program has claimed it (-5)
//   K40_FTDI_UNPLUG_AFTER the device is unplugged once it has taken this many bytes of commands:
//                         from then on every transfer fails
//   K40_FTDI_SHORT_READS  "1": a read returns nothing every other time and at most one byte
//   K40_FTDI_WIRING       the adapter's wiring, a file as k40eedi --wiring takes it
//   K40_STANDIN_PAGER, K40_STANDIN_FAULTS, K40_STANDIN_TRACE, K40_STANDIN_LOG: the simulated
//                         pager and the call log (tests/standin/bench.h). The log has a line for
//                         each call other than the data transfers ("open K40A0001", "bitmode
//                         mpsse", "purge", "close K40A0001") and a misuse line for what the
//                         manual or the adapter does not allow: a device opened twice, commands
//                         before MPSSE mode, an input's pin driven, a line first driven at
//                         another level than its rest, more answers unread than the chip's
//                         1 KiB buffer holds, a close with a line not driven at rest, a bit-mode
//                         reset that releases the lines.
#include <ftdi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/adapter_lines.h"
#include "console/ftdi_wiring.h"
#include "tests/standin/bench.h"

namespace {

using standin::env;
using standin::give_up;
using standin::log;

constexpr std::size_t receive_buffer = 1024;  // the chip's buffer of answers for the host
constexpr unsigned char bad_command_answer = 0xFA;

// The adapter's pull-down resistors hold these lines low while no pin drives them; every other
// pin floats high on the chip's own weak pull-up.
constexpr const adapter::Line* pulled_down[] = {&adapter::clock, &adapter::mhz_enable,
                                                &adapter::p16};

struct Device {
  std::string serial, description;
  int vendor = 0, product = 0;
  bool open = false;
};

// The engine's time, which the simulated chips see: it runs each transfer when it arrives, and
// never earlier than it finished the one before.
class DeviceClock : public platform::Clock {
 public:
  std::uint64_t now() override { return t_; }
  bool wait_until(std::uint64_t deadline) override {
    if (deadline > t_) t_ = deadline;
    return true;
  }
  void arrive() { wait_until(host_.now()); }

 private:
  platform::RealClock host_;
  std::uint64_t t_ = host_.now();
};

// The MPSSE engine of the open device and what is wired to its pins.
struct Engine {
  DeviceClock clock;
  standin::Bench bench{clock};
  ftdi::Wiring wiring = ftdi::default_wiring();
  bool mpsse = false;
  ftdi::BusLevels value, driven;  // the levels set, and the pins that drive them
  std::uint8_t pulled_low_ad = 0, pulled_low_ac = 0;
  bool ever_driven[ftdi::line_count] = {};
  std::vector<unsigned char> pending;  // a command not yet complete
  std::deque<unsigned char> answers;

  Engine() {
    if (const std::string path = env("K40_FTDI_WIRING"); !path.empty())
      if (const std::string e = ftdi::read_wiring(path, wiring); !e.empty()) give_up(e);
    for (const adapter::Line* l : pulled_down) {
      const ftdi::Pin p = wiring.of(*l).pin;
      (p.bus == ftdi::Bus::ad ? pulled_low_ad : pulled_low_ac) |= p.mask();
    }
    apply();
  }

  // The pins' levels: driven ones as set, the others as their resistors pull them.
  ftdi::BusLevels levels() const {
    auto bus = [](std::uint8_t set, std::uint8_t drives, std::uint8_t low) {
      return static_cast<std::uint8_t>((set & drives) | (~drives & ~low));
    };
    return {bus(value.ad, driven.ad, pulled_low_ad), bus(value.ac, driven.ac, pulled_low_ac)};
  }

  // The adapter's registers follow the pins.
  void apply() {
    const ftdi::BusLevels l = levels();
    sim::Adapter& a = bench.adapter;
    const std::uint8_t data = ftdi::register_of(wiring, adapter::data_register, l);
    const std::uint8_t control = ftdi::register_of(wiring, adapter::control_register, l);
    if (data != a.data) a.out(adapter::data_register, data);
    if (control != a.control) a.out(adapter::control_register, control);
  }

  void check_lines() {
    for (std::size_t i = 0; i < ftdi::line_count; ++i) {
      const adapter::Line& line = *adapter::lines[i];
      const ftdi::Pin p = wiring.wire[i].pin;
      const bool drives = ((p.bus == ftdi::Bus::ad ? driven.ad : driven.ac) & p.mask()) != 0;
      if (line.direction == adapter::Direction::in) {
        if (drives) log("misuse: the pin " + ftdi::pin_name(p) + " of the input " + line.name +
                        " is driven");
        continue;
      }
      if (drives && !ever_driven[i]) {
        ever_driven[i] = true;
        if (!at_rest(i)) log(std::string("misuse: ") + line.name + " first driven away from its rest");
      }
    }
  }

  bool at_rest(std::size_t i) const {
    const adapter::Line& line = *adapter::lines[i];
    const ftdi::Pin p = wiring.wire[i].pin;
    const std::uint8_t bus = p.bus == ftdi::Bus::ad ? levels().ad : levels().ac;
    return (((bus & p.mask()) != 0) != wiring.wire[i].inverted) == (line.rest == adapter::Rest::high);
  }

  bool driven_at_rest() const {
    for (std::size_t i = 0; i < ftdi::line_count; ++i) {
      if (adapter::lines[i]->direction != adapter::Direction::out) continue;
      const ftdi::Pin p = wiring.wire[i].pin;
      if (((p.bus == ftdi::Bus::ad ? driven.ad : driven.ac) & p.mask()) == 0 || !at_rest(i))
        return false;
    }
    return true;
  }

  void answer(unsigned char b) { answers.push_back(b); }

  // The number of bytes of the command beginning with `op`, its operands included; 0 for a byte
  // that is no command.
  static std::size_t length(unsigned char op) {
    switch (op) {
      case SET_BITS_LOW: case SET_BITS_HIGH: case TCK_DIVISOR: return 3;
      case GET_BITS_LOW: case GET_BITS_HIGH: case SEND_IMMEDIATE: case LOOPBACK_START:
      case LOOPBACK_END: case DIS_DIV_5: case EN_DIV_5: case EN_3_PHASE: case DIS_3_PHASE:
      case EN_ADAPTIVE: case DIS_ADAPTIVE: return 1;
      default: return 0;
    }
  }

  void run(const unsigned char* c) {
    switch (c[0]) {
      case SET_BITS_LOW: case SET_BITS_HIGH: {
        const bool low = c[0] == SET_BITS_LOW;
        (low ? value.ad : value.ac) = c[1];
        (low ? driven.ad : driven.ac) = c[2];
        check_lines();
        apply();
        break;
      }
      case GET_BITS_LOW: {
        const std::uint8_t inputs = ftdi::input_levels(wiring, bench.adapter.status());
        std::uint8_t input_pins = 0;
        for (std::size_t i = 0; i < ftdi::line_count; ++i)
          if (adapter::lines[i]->direction == adapter::Direction::in)
            input_pins |= wiring.wire[i].pin.mask();
        answer(static_cast<unsigned char>((levels().ad & ~input_pins) | inputs));
        break;
      }
      case GET_BITS_HIGH: answer(levels().ac); break;
      default: break;  // the clock and loopback settings change nothing the adapter sees
    }
  }

  void take(const unsigned char* buf, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      pending.push_back(buf[i]);
      const std::size_t need = length(pending[0]);
      if (need == 0) {  // the chip's answer to a bad command
        answer(bad_command_answer);
        answer(pending[0]);
        pending.clear();
        continue;
      }
      if (pending.size() < need) continue;
      run(pending.data());
      pending.clear();
    }
    if (answers.size() > receive_buffer) log("misuse: more answers unread than the chip holds");
  }
};

struct Context {
  Device* device = nullptr;  // the open device
};

struct Machine {
  std::vector<std::unique_ptr<Device>> devices;
  std::map<ftdi_context*, Context> contexts;
  std::unique_ptr<Engine> engine;  // while a device is open
  long long unplug_after = -1;     // bytes; -1 never
  long long taken = 0;
  bool unplugged = false;
  bool short_reads = false;
  bool nothing_this_time = false;

  Machine() {
    const char* listed = std::getenv("K40_FTDI_DEVICES");
    std::istringstream words(listed != nullptr ? listed : "K40A0001");
    for (std::string word; words >> word;) {
      auto d = std::make_unique<Device>();
      const auto eq = word.find('=');
      d->serial = word.substr(0, eq);
      unsigned vendor = 0x0403, product = 0x6014;
      if (eq != std::string::npos &&
          std::sscanf(word.c_str() + eq + 1, "%x:%x", &vendor, &product) != 2)
        give_up("K40_FTDI_DEVICES: '" + word + "' is not SERIAL=VID:PID");
      d->vendor = static_cast<int>(vendor);
      d->product = static_cast<int>(product);
      d->description = d->product == 0x6010 ? "Dual RS232-HS" : "Single RS232-HS";
      devices.push_back(std::move(d));
    }
    if (const std::string n = env("K40_FTDI_UNPLUG_AFTER"); !n.empty()) unplug_after = std::stoll(n);
    short_reads = env("K40_FTDI_SHORT_READS") == "1";
  }
  // A program that ends with the device open (a signal, std::exit) still keeps the pager.
  ~Machine() {
    if (engine) engine->bench.finish();
  }

  Device* device_of(libusb_device* dev) {
    for (auto& d : devices)
      if (reinterpret_cast<libusb_device*>(d.get()) == dev) return d.get();
    return nullptr;
  }
};

Machine& machine() {
  static Machine m;
  return m;
}

int fail(ftdi_context* ftdi, int code, const char* why) {
  if (ftdi != nullptr) ftdi->error_str = why;
  return code;
}

// The open device of `ftdi`, else null with the misuse logged.
Engine* engine_of(ftdi_context* ftdi, const char* call) {
  auto it = machine().contexts.find(ftdi);
  if (it == machine().contexts.end() || it->second.device == nullptr) {
    log(std::string("misuse: ") + call + " without an open device");
    return nullptr;
  }
  return machine().engine.get();
}

}  // namespace

extern "C" {

ftdi_context* ftdi_new(void) {
  auto* ftdi = static_cast<ftdi_context*>(std::calloc(1, sizeof(ftdi_context)));
  if (ftdi == nullptr) return nullptr;
  ftdi->usb_read_timeout = 5000;
  ftdi->usb_write_timeout = 5000;
  ftdi->interface = 0;
  ftdi->error_str = "";
  machine().contexts[ftdi] = Context{};
  return ftdi;
}

void ftdi_free(ftdi_context* ftdi) {
  auto it = machine().contexts.find(ftdi);
  if (it == machine().contexts.end()) {
    log("misuse: ftdi_free of an unknown context");
    return;
  }
  if (it->second.device != nullptr) log("misuse: ftdi_free of an open device");
  machine().contexts.erase(it);
  std::free(ftdi);
}

int ftdi_set_interface(ftdi_context* ftdi, enum ftdi_interface interface) {
  if (interface != INTERFACE_A && interface != INTERFACE_ANY) log("interface other than A");
  ftdi->interface = 0;
  return 0;
}

int ftdi_usb_find_all(ftdi_context* ftdi, ftdi_device_list** devlist, int vendor, int product) {
  (void)ftdi;  // the devices are the machine's, not the context's
  *devlist = nullptr;
  ftdi_device_list** tail = devlist;
  int n = 0;
  for (auto& d : machine().devices) {
    const bool any = vendor == 0 && product == 0;
    if (!any && (d->vendor != vendor || d->product != product)) continue;
    if (machine().unplugged && d->open) continue;
    auto* node = static_cast<ftdi_device_list*>(std::calloc(1, sizeof(ftdi_device_list)));
    node->dev = reinterpret_cast<libusb_device*>(d.get());
    *tail = node;
    tail = &node->next;
    ++n;
  }
  return n;
}

void ftdi_list_free(ftdi_device_list** devlist) {
  for (ftdi_device_list* d = *devlist; d != nullptr;) {
    ftdi_device_list* next = d->next;
    std::free(d);
    d = next;
  }
  *devlist = nullptr;
}

int ftdi_usb_get_strings(ftdi_context* ftdi, libusb_device* dev, char* manufacturer, int mnf_len,
                         char* description, int desc_len, char* serial, int serial_len) {
  Device* d = machine().device_of(dev);
  if (d == nullptr) return fail(ftdi, -1, "wrong arguments");
  if (env("K40_FTDI_REFUSE") == "permission") return fail(ftdi, -4, "usb_open() failed");
  auto put = [](char* to, int len, const std::string& s) {
    if (to != nullptr && len > 0) std::snprintf(to, static_cast<std::size_t>(len), "%s", s.c_str());
  };
  put(manufacturer, mnf_len, "FTDI");
  put(description, desc_len, d->description);
  put(serial, serial_len, d->serial);
  return 0;
}

int ftdi_usb_open_dev(ftdi_context* ftdi, libusb_device* dev) {
  Device* d = machine().device_of(dev);
  if (d == nullptr) return fail(ftdi, -8, "ftdi context invalid");
  log("open " + d->serial);
  if (env("K40_FTDI_REFUSE") == "permission") return fail(ftdi, -4, "usb_open() failed");
  if (env("K40_FTDI_REFUSE") == "busy" || d->open || machine().engine)
    return fail(ftdi, -5, "unable to claim usb device. Make sure the default FTDI driver is not in use");
  d->open = true;
  machine().contexts[ftdi].device = d;
  machine().engine = std::make_unique<Engine>();
  return 0;
}

int ftdi_usb_close(ftdi_context* ftdi) {
  auto it = machine().contexts.find(ftdi);
  if (it == machine().contexts.end() || it->second.device == nullptr) return 0;
  Device* d = it->second.device;
  log("close " + d->serial);
  Engine& e = *machine().engine;
  if (!machine().unplugged && !e.driven_at_rest()) log("misuse: closed with a line not driven at rest");
  e.bench.finish();
  machine().engine.reset();
  d->open = false;
  it->second.device = nullptr;
  return 0;
}

int ftdi_set_latency_timer(ftdi_context* ftdi, unsigned char latency) {
  if (engine_of(ftdi, "set_latency_timer") == nullptr) return fail(ftdi, -3, "USB device unavailable");
  if (machine().unplugged) return fail(ftdi, -1, "unable to set latency timer");
  log("latency " + std::to_string(latency));
  return 0;
}

int ftdi_set_bitmode(ftdi_context* ftdi, unsigned char bitmask, unsigned char mode) {
  Engine* e = engine_of(ftdi, "set_bitmode");
  if (e == nullptr) return fail(ftdi, -2, "USB device unavailable");
  if (machine().unplugged) return fail(ftdi, -1, "unable to configure bitbang mode");
  if (mode == BITMODE_MPSSE) {
    log("bitmode mpsse");
    e->mpsse = true;
    if (bitmask != 0) log("misuse: MPSSE mode entered with pins driven");
    return 0;
  }
  log("bitmode " + std::to_string(mode));
  if (e->mpsse && (e->driven.ad | e->driven.ac) != 0) log("misuse: the bit mode reset releases the lines");
  e->mpsse = false;
  e->driven = {};
  e->apply();
  return 0;
}

int ftdi_tcioflush(ftdi_context* ftdi) {
  Engine* e = engine_of(ftdi, "tcioflush");
  if (e == nullptr) return fail(ftdi, -3, "USB device unavailable");
  if (machine().unplugged) return fail(ftdi, -1, "FTDI purge of RX buffer failed");
  log("purge");
  e->answers.clear();
  e->pending.clear();
  return 0;
}

int ftdi_write_data(ftdi_context* ftdi, const unsigned char* buf, int size) {
  Engine* e = engine_of(ftdi, "write_data");
  if (e == nullptr) return fail(ftdi, -666, "USB device unavailable");
  Machine& m = machine();
  if (m.unplugged) return fail(ftdi, -1, "usb bulk write failed");
  if (!e->mpsse) log("misuse: commands written before MPSSE mode");
  std::size_t n = static_cast<std::size_t>(size);
  if (m.unplug_after >= 0 && m.taken + size > m.unplug_after) {
    n = static_cast<std::size_t>(m.unplug_after - m.taken);
    m.unplugged = true;
    log("unplugged");
  }
  e->clock.arrive();
  e->take(buf, n);
  m.taken += static_cast<long long>(n);
  if (m.unplugged) return fail(ftdi, -1, "usb bulk write failed");
  return size;
}

int ftdi_read_data(ftdi_context* ftdi, unsigned char* buf, int size) {
  Engine* e = engine_of(ftdi, "read_data");
  if (e == nullptr) return fail(ftdi, -666, "USB device unavailable");
  Machine& m = machine();
  if (m.unplugged) return fail(ftdi, -1, "usb bulk read failed");
  int limit = size;
  if (m.short_reads) {
    m.nothing_this_time = !m.nothing_this_time;
    if (m.nothing_this_time) return 0;
    limit = size < 1 ? size : 1;
  }
  int n = 0;
  while (n < limit && !e->answers.empty()) {
    buf[n++] = e->answers.front();
    e->answers.pop_front();
  }
  return n;
}

const char* ftdi_get_error_string(ftdi_context* ftdi) {
  return ftdi != nullptr && ftdi->error_str != nullptr ? ftdi->error_str : "";
}

}  // extern "C"
