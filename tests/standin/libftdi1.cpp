// A stand-in for libftdi1 for the tests of the real-port program, written from the library's
// header and manual and FTDI's description of the MPSSE command set: FT232H and FT2232H devices
// whose MPSSE engine interprets the command stream, with the adapter (wired as the stand-in's own
// copy of the README's table says, or as K40_FTDI_WIRING) and the simulated pager of sim/ behind
// its pins. Loaded
// in front of the real library (LD_PRELOAD), it lets build/k40eedi run its very library calls
// against the simulated pager, and gives the failures a real adapter can have. The engine runs on
// a device clock of its own, which the simulated chips see: a transfer reaches it half a round
// trip (125 us) after it was written, its commands run in order from then, the clock-only
// commands taking their periods of the clock that TCK_DIVISOR and the divide-by-5 set, and an
// answer reaches the host half a round trip after Send Immediate (or the latency timer) sent it.
// So an answer is there only once the device has run the batch before it; a read with nothing
// there sleeps until something will be, or for the latency timer. The chip holds 1 KiB of
// commands: a write that does not fit waits until the device has run enough of them; and 1 KiB
// of answers. It is set up by the environment:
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
//   K40_FTDI_LATENCY      a latency timer in ms that the device keeps whatever is set
//   K40_FTDI_WIRING       the adapter's wiring, a file as k40eedi --wiring takes it
//   K40_FTDI_STATS        a file that gets, when the device is closed, its transfers (the
//                         writes), the bytes of commands, the reads, the device time from the
//                         first command to the end of the last, the device time of it spent
//                         idle (waiting for commands) and in clock-only commands, in ns
//   K40_STANDIN_PAGER, K40_STANDIN_FAULTS, K40_STANDIN_TRACE, K40_STANDIN_LOG: the simulated
//                         pager and the call log (tests/standin/hardware.h). The log has a line for
//                         each call other than the data transfers ("open K40A0001", "bitmode
//                         mpsse", "purge", "close K40A0001"; "at rest" when the first write
//                         after a purge drives every line at rest) and a misuse line for what the
//                         manual or the adapter does not allow: a device opened twice, commands
//                         before MPSSE mode, an input's pin driven, a line first driven at
//                         another level than its rest, more answers unread than the chip's
//                         1 KiB buffer holds, a close with a line not driven at rest, a bit-mode
//                         reset that releases the lines.
#include <ftdi.h>

#include <time.h>

#include <algorithm>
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
#include "ports/ftdi_wiring.h"
#include "tests/standin/hardware.h"
#include "tests/standin/readme_wiring.h"

namespace {

using standin::env;
using standin::give_up;
using standin::log;

constexpr std::size_t receive_buffer = 1024;  // the chip's buffer of answers for the host
constexpr std::size_t command_buffer = 1024;  // the chip's buffer of commands from the host
constexpr unsigned char bad_command_answer = 0xFA;
constexpr std::uint64_t one_way_ns = 125000;  // half of a transfer's round trip
constexpr std::uint64_t latency_default_ms = 16;

std::uint64_t host_now() { return platform::RealClock().now(); }

void sleep_until(std::uint64_t t) {
  const timespec ts{static_cast<time_t>(t / 1000000000ULL), static_cast<long>(t % 1000000000ULL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

// One line of the adapter on one of the engine's pins, as the stand-in wires it: from its own
// copy of the README's table (tests/standin/readme_wiring.h), or from the wiring file of
// K40_FTDI_WIRING.
struct Wire {
  bool ac;  // ACBUS, else ADBUS
  std::uint8_t bit;
  bool inverted;  // through an inverting buffer
  std::string name;
  const standin::wiring::PortPin* port;  // where the parallel port has the line
  int rest;  // 1 high, 0 low, -1 an input
  std::uint8_t mask() const { return static_cast<std::uint8_t>(1u << bit); }
};

int rest_of(const std::string& rest) { return rest == "high" ? 1 : rest == "low" ? 0 : -1; }

std::vector<Wire> readme_wires() {
  std::vector<Wire> wires;
  for (const standin::wiring::Row& r : standin::wiring::ftdi_rows)
    wires.push_back({r.place[1] == 'C', static_cast<std::uint8_t>(r.place[2] - '0'), false, r.line,
                     standin::wiring::port_pin(r.port_pin), rest_of(r.rest)});
  return wires;
}

// A wiring file, read as the program reads it; each line at its parallel-port pin.
std::vector<Wire> file_wires(const std::string& path) {
  ftdi::Wiring w;
  if (const std::string e = ftdi::read_wiring(path, w); !e.empty()) give_up(e);
  std::vector<Wire> wires;
  for (std::size_t i = 0; i < ftdi::line_count; ++i) {
    const adapter::Line& l = *adapter::lines[i];
    wires.push_back({w.wire[i].pin.bus == ftdi::Bus::ac, w.wire[i].pin.bit, w.wire[i].inverted,
                     l.name, standin::wiring::port_pin(l.pin),
                     l.rest == adapter::Rest::high ? 1 : l.rest == adapter::Rest::low ? 0 : -1});
  }
  return wires;
}

std::string pin_name(const Wire& w) { return std::string(w.ac ? "AC" : "AD") + char('0' + w.bit); }

struct Device {
  std::string serial, description;
  int vendor = 0, product = 0;
  bool open = false;
};

// The engine's time, which the simulated chips see.
class DeviceClock : public platform::Clock {
 public:
  std::uint64_t now() override { return t; }
  bool wait_until(std::uint64_t deadline) override {
    if (deadline > t) t = deadline;
    return true;
  }
  std::uint64_t t = host_now();
};

// The MPSSE engine of the open device and what is wired to its pins.
struct Engine {
  DeviceClock clock;
  standin::Hardware hardware{clock};
  std::vector<Wire> wires;
  bool mpsse = false;
  ftdi::BusLevels value, driven;  // the levels set, and the pins that drive them
  std::uint8_t pulled_low_ad = 0, pulled_low_ac = 0;
  std::vector<bool> ever_driven;
  // The commands taken and not yet run, each byte with the device time it arrived at.
  std::deque<std::pair<unsigned char, std::uint64_t>> unrun;
  struct Answer {
    unsigned char byte;
    std::uint64_t made;  // device time
    bool sent;           // Send Immediate or the latency timer sent it to the host
    std::uint64_t sent_at;
  };
  std::deque<Answer> answers;
  bool divide_by_5 = true;  // the engine's state after a reset: 12 MHz
  unsigned divisor = 0;
  std::uint64_t latency_ns = latency_default_ms * 1000000;
  // What K40_FTDI_STATS reports.
  long long transfers = 0, bytes = 0, reads = 0;
  bool purged = false;  // nothing written since a purge
  std::uint64_t idle_ns = 0, waits_ns = 0;
  std::uint64_t first_command = 0;

  // The adapter's pull-down resistors hold the lines that rest low while no pin drives them;
  // every other pin floats high on the chip's own weak pull-up.
  Engine() {
    const std::string path = env("K40_FTDI_WIRING");
    wires = path.empty() ? readme_wires() : file_wires(path);
    ever_driven.assign(wires.size(), false);
    for (const Wire& w : wires)
      if (w.rest == 0) (w.ac ? pulled_low_ac : pulled_low_ad) |= w.mask();
    apply();
  }

  bool pin_level(const Wire& w) const {
    return ((w.ac ? levels().ac : levels().ad) & w.mask()) != 0;
  }
  bool drives(const Wire& w) const { return ((w.ac ? driven.ac : driven.ad) & w.mask()) != 0; }

  // The pins' levels: driven ones as set, the others as their resistors pull them.
  ftdi::BusLevels levels() const {
    auto bus = [](std::uint8_t set, std::uint8_t drives, std::uint8_t low) {
      return static_cast<std::uint8_t>((set & drives) | (~drives & ~low));
    };
    return {bus(value.ad, driven.ad, pulled_low_ad), bus(value.ac, driven.ac, pulled_low_ac)};
  }

  // The adapter's registers follow the pins.
  void apply() {
    std::uint8_t data = 0, control = 0;
    for (const Wire& w : wires) {
      if (w.port->input || (pin_level(w) != w.inverted) == w.port->inverted) continue;
      (w.port->reg == adapter::control_register ? control : data) |=
          static_cast<std::uint8_t>(1u << w.port->bit);
    }
    sim::Adapter& a = hardware.adapter;
    if (data != a.data) a.out(adapter::data_register, data);
    if (control != a.control) a.out(adapter::control_register, control);
  }

  void check_lines() {
    for (std::size_t i = 0; i < wires.size(); ++i) {
      const Wire& w = wires[i];
      if (w.port->input) {
        if (drives(w))
          log("misuse: the pin " + pin_name(w) + " of the input " + w.name + " is driven");
        continue;
      }
      if (drives(w) && !ever_driven[i]) {
        ever_driven[i] = true;
        if (!at_rest(w)) log("misuse: " + w.name + " first driven away from its rest");
      }
    }
  }

  bool at_rest(const Wire& w) const { return (pin_level(w) != w.inverted) == (w.rest == 1); }

  bool driven_at_rest() const {
    for (const Wire& w : wires)
      if (!w.port->input && (!drives(w) || !at_rest(w))) return false;
    return true;
  }

  // The number of bytes of the command beginning with `op`, its operands included; 0 for a byte
  // that is no command.
  static std::size_t length(unsigned char op) {
    switch (op) {
      case SET_BITS_LOW: case SET_BITS_HIGH: case TCK_DIVISOR: case CLK_BYTES: return 3;
      case CLK_BITS: return 2;
      case GET_BITS_LOW: case GET_BITS_HIGH: case SEND_IMMEDIATE: case LOOPBACK_START:
      case LOOPBACK_END: case DIS_DIV_5: case EN_DIV_5: case EN_3_PHASE: case DIS_3_PHASE:
      case EN_ADAPTIVE: case DIS_ADAPTIVE: return 1;
      default: return 0;
    }
  }

  // One period of TCK: the engine's 60 MHz (12 MHz divided by 5) over (1 + divisor) * 2, in ps.
  std::uint64_t period_ps() const {
    const std::uint64_t hz = divide_by_5 ? 12000000 : 60000000;
    return 1000000000000ULL * (1 + divisor) * 2 / hz;
  }

  // The device time that the command `c` takes: its clock periods for a clock-only command.
  std::uint64_t duration(const unsigned char* c) const {
    std::uint64_t periods = 0;
    if (c[0] == CLK_BITS) periods = c[1] + 1u;
    else if (c[0] == CLK_BYTES) periods = (c[1] + 256u * c[2] + 1u) * 8u;
    return (periods * period_ps() + 999) / 1000;
  }

  void answer(unsigned char b) { answers.push_back({b, clock.t, false, 0}); }

  void send_answers(std::uint64_t at) {
    for (Answer& a : answers)
      if (!a.sent) {
        a.sent = true;
        a.sent_at = at;
      }
  }

  // The latency timer sends what waited for it that long, as of device time `t`.
  void latency(std::uint64_t t) {
    for (Answer& a : answers)
      if (!a.sent && a.made + latency_ns <= t) {
        a.sent = true;
        a.sent_at = a.made + latency_ns;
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
        // The pager's levels on the inputs' pins, through the parallel port's status bits.
        const std::uint8_t status = hardware.adapter.status();
        std::uint8_t inputs = 0, input_pins = 0;
        for (const Wire& w : wires) {
          if (!w.port->input || w.ac) continue;
          input_pins |= w.mask();
          const bool line = (((status >> w.port->bit) & 1) != 0) != w.port->inverted;
          if (line != w.inverted) inputs |= w.mask();
        }
        answer(static_cast<unsigned char>((levels().ad & ~input_pins) | inputs));
        break;
      }
      case GET_BITS_HIGH: answer(levels().ac); break;
      case SEND_IMMEDIATE: send_answers(clock.t); break;
      case TCK_DIVISOR: divisor = c[1] + 256u * c[2]; break;
      case DIS_DIV_5: divide_by_5 = false; break;
      case EN_DIV_5: divide_by_5 = true; break;
      default: break;  // the loopback and clocking modes change nothing the adapter sees
    }
  }

  // Walks the commands not yet run, from the device's present time: `visit` gets each complete
  // command, its length and its start time, and returns false to stop there.
  template <typename Visit>
  void walk(Visit visit) const {
    std::uint64_t t = clock.t;
    unsigned char c[3];
    for (std::size_t i = 0; i < unrun.size();) {
      const std::size_t need = std::max<std::size_t>(length(unrun[i].first), 1);
      if (i + need > unrun.size()) return;  // the rest of it is still to come
      for (std::size_t k = 0; k < need; ++k) c[k] = unrun[i + k].first;
      t = std::max(t, unrun[i + need - 1].second);
      if (!visit(c, need, t)) return;
      if (length(c[0]) != 0) t += duration(c);
      i += need;
    }
  }

  // Runs the commands that start at device time `until` or before.
  void advance(std::uint64_t until) {
    unsigned char c[3];
    while (!unrun.empty()) {
      const std::size_t need = std::max<std::size_t>(length(unrun[0].first), 1);
      if (need > unrun.size()) break;
      for (std::size_t k = 0; k < need; ++k) c[k] = unrun[k].first;
      const std::uint64_t start = std::max(clock.t, unrun[need - 1].second);
      if (start > until) break;
      latency(start);
      if (first_command != 0 && start > clock.t) idle_ns += start - clock.t;
      clock.t = start;
      unrun.erase(unrun.begin(), unrun.begin() + static_cast<long>(need));
      if (length(c[0]) == 0) {  // the chip's answer to a bad command
        answer(bad_command_answer);
        answer(c[0]);
        continue;
      }
      run(c);
      clock.t += duration(c);
      waits_ns += duration(c);
    }
    latency(std::max(clock.t, until));
    if (answers.size() > receive_buffer) log("misuse: more answers unread than the chip holds");
  }

  // The device time at which the command holding the `count`th byte not yet run starts.
  std::uint64_t time_of_byte(std::size_t count) const {
    std::uint64_t at = clock.t;
    std::size_t seen = 0;
    walk([&](const unsigned char*, std::size_t need, std::uint64_t t) {
      at = t;
      seen += need;
      return seen < count;
    });
    return at;
  }

  // The device time at which an answer will next be sent to the host; 0 when nothing queued
  // will send one.
  std::uint64_t next_sending() const {
    std::uint64_t first_unsent = 0;
    for (const Answer& a : answers)
      if (!a.sent) {
        first_unsent = a.made;
        break;
      }
    std::uint64_t at = 0;
    bool waiting = first_unsent != 0;
    walk([&](const unsigned char* c, std::size_t, std::uint64_t t) {
      if (waiting && t >= first_unsent + latency_ns) return false;
      if (c[0] == GET_BITS_LOW || c[0] == GET_BITS_HIGH || length(c[0]) == 0) {
        if (!waiting) first_unsent = t;
        waiting = true;
      }
      if (c[0] == SEND_IMMEDIATE && waiting) {
        at = t;
        return false;
      }
      return true;
    });
    if (at == 0 && waiting) at = first_unsent + latency_ns;
    return at;
  }

  // Takes the bytes of a transfer written now; waits while the command buffer has no
  // room for them.
  void take(const unsigned char* buf, std::size_t n) {
    const std::uint64_t arrival = host_now() + one_way_ns;
    advance(arrival);
    ++transfers;
    bytes += static_cast<long long>(n);
    if (first_command == 0) first_command = std::max(clock.t, arrival);
    if (unrun.size() + n > command_buffer && unrun.size() > 0) {
      const std::size_t must_run = std::min(unrun.size(), unrun.size() + n - command_buffer);
      const std::uint64_t room = time_of_byte(must_run);
      if (room > arrival) sleep_until(room - one_way_ns);
      advance(room);
    }
    const std::uint64_t at = std::max(arrival, host_now() + one_way_ns);
    for (std::size_t i = 0; i < n; ++i) unrun.emplace_back(buf[i], at);
  }

  // The answers that have reached the host by now into `buf`; with none there, first sleeps until
  // some will have, or for the latency timer.
  int read(unsigned char* buf, int limit) {
    ++reads;
    auto ready = [&] {
      advance(host_now());
      return !answers.empty() && answers.front().sent &&
             answers.front().sent_at + one_way_ns <= host_now();
    };
    if (!ready()) {
      const std::uint64_t next = next_sending();
      std::uint64_t wake = host_now() + latency_ns;
      if (!answers.empty() && answers.front().sent)
        wake = std::min(wake, answers.front().sent_at + one_way_ns);
      else if (next != 0)
        wake = std::min(wake, next + one_way_ns);
      sleep_until(wake);
      ready();
    }
    int n = 0;
    const std::uint64_t h = host_now();
    while (n < limit && !answers.empty() && answers.front().sent &&
           answers.front().sent_at + one_way_ns <= h) {
      buf[n++] = answers.front().byte;
      answers.pop_front();
    }
    return n;
  }

  // Runs whatever the chip still holds, as a device left alone does.
  void run_out() { advance(~std::uint64_t{0} >> 1); }

  void write_stats() const {
    const std::string path = env("K40_FTDI_STATS");
    if (path.empty()) return;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) give_up("cannot write " + path);
    std::fprintf(f, "transfers %lld\nbytes %lld\nreads %lld\ndevice_ns %llu\nidle_ns %llu\nwaits_ns %llu\n",
                 transfers, bytes, reads, static_cast<unsigned long long>(clock.t - first_command),
                 static_cast<unsigned long long>(idle_ns), static_cast<unsigned long long>(waits_ns));
    std::fclose(f);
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
  unsigned kept_latency_ms = 0;  // K40_FTDI_LATENCY: a latency timer that no setting changes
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
    if (const std::string n = env("K40_FTDI_LATENCY"); !n.empty())
      kept_latency_ms = static_cast<unsigned>(std::stoul(n));
  }
  // A program that ends with the device open (a signal, std::exit) still keeps the pager.
  ~Machine() {
    if (engine) {
      engine->run_out();
      engine->hardware.finish();
    }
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
  if (!machine().unplugged) e.run_out();
  e.write_stats();
  if (!machine().unplugged && !e.driven_at_rest()) log("misuse: closed with a line not driven at rest");
  e.hardware.finish();
  machine().engine.reset();
  d->open = false;
  it->second.device = nullptr;
  return 0;
}

int ftdi_set_latency_timer(ftdi_context* ftdi, unsigned char latency) {
  if (engine_of(ftdi, "set_latency_timer") == nullptr) return fail(ftdi, -3, "USB device unavailable");
  if (machine().unplugged) return fail(ftdi, -1, "unable to set latency timer");
  log("latency " + std::to_string(latency));
  // A device that keeps its own timer (K40_FTDI_LATENCY) whatever is set.
  const unsigned kept = machine().kept_latency_ms;
  machine().engine->latency_ns = (kept != 0 ? kept : latency) * 1000000ULL;
  return 0;
}

int ftdi_get_latency_timer(ftdi_context* ftdi, unsigned char* latency) {
  if (engine_of(ftdi, "get_latency_timer") == nullptr) return fail(ftdi, -3, "USB device unavailable");
  if (machine().unplugged) return fail(ftdi, -1, "reading latency timer failed");
  *latency = static_cast<unsigned char>(machine().engine->latency_ns / 1000000ULL);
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
  e->advance(host_now() + one_way_ns);
  e->answers.clear();
  e->unrun.clear();
  e->purged = true;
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
  e->take(buf, n);
  if (e->purged) {
    // The first commands after a purge: the lines they leave, once the command that ran at the
    // purge has ended.
    e->purged = false;
    e->run_out();
    if (e->driven_at_rest()) log("at rest");
  }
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
  return e->read(buf, limit);
}

const char* ftdi_get_error_string(ftdi_context* ftdi) {
  return ftdi != nullptr && ftdi->error_str != nullptr ? ftdi->error_str : "";
}

}  // extern "C"
