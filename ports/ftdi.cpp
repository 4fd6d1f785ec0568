// The FT232H back end through libftdi1: finding the devices, opening one in MPSSE mode with the
// lines at rest, the register view as MPSSE commands, and the way out at rest.
#include "ports/ftdi.h"

#include <ftdi.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

#include "console/adapter_lines.h"
#include "console/batch.h"
#include "console/stop.h"

namespace platform {

namespace {

constexpr int ftdi_vendor = 0x0403;
constexpr int ft232h_product = 0x6014;
constexpr int ft2232h_product = 0x6010;
constexpr int products[] = {ft232h_product, ft2232h_product};

// The USB latency timer: a partly filled answer leaves the chip after at most 1 ms.
constexpr unsigned char latency_ms = 1;
// How long an answer may take before the adapter counts as gone: far beyond any round trip.
constexpr auto answer_timeout = std::chrono::milliseconds(500);
constexpr int usb_timeout_ms = 1000;
// The bad command the engine is synchronised with: it answers 0xFA and the command.
constexpr unsigned char bad_command = 0xAA;
constexpr unsigned char bad_command_answer = 0xFA;

// The engine's clock, which times the waits: 60 MHz undivided, and TCK at 60 MHz / ((1 + divisor)
// * 2) = 10 MHz, so that a clock-only command counts whole periods of 100 ns. The clock comes out
// on AD0, which the wiring leaves unconnected.
constexpr unsigned char tck_divisor = 2;
constexpr std::uint64_t tck_period_ns = 100;
// The longest clock-only commands: CLK_BITS of 1 to 8 periods, CLK_BYTES of 1 to 65536 times 8.
constexpr std::uint64_t clk_bits_max = 8;
constexpr std::uint64_t clk_bytes_max = 65536;
// The host keeps at most this much device time queued ahead of its own: a stop then reaches the
// lines within it, and the queue stays short.
constexpr std::uint64_t ahead_ns = 5000000;
// A queue this long is sent at once, below the chip's 1 KiB command buffer.
constexpr std::size_t queue_limit = 512;

// A batch goes in transfers of at most this many answers, and at most two transfers are unread:
// the chip's 1 KiB of answers never fills.
constexpr std::size_t answers_per_transfer = 512;
// A transfer holds at most this much device time, so that a stop asked for during a batch ends it
// within about as long.
constexpr std::uint64_t transfer_ns = 50000000;

// Sleeps until `t` on the monotonic clock; false when a signal or a stop interrupted it.
bool sleep_unless_stopped(std::uint64_t t) {
  if (stop_asked()) return false;
  const timespec ts{static_cast<time_t>(t / 1000000000ULL), static_cast<long>(t % 1000000000ULL)};
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == 0 && !stop_asked();
}

const char* access_advice =
    "install the udev rule 60-k40eedi-ftdi.rules (the package and cmake --install put it in "
    "place), add yourself to the group plugdev, log in again and plug the adapter in again";

std::string hex4(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04x", static_cast<unsigned>(v) & 0xFFFFu);
  return s;
}

// What the user asked for: a serial number, or a vendor and product, or neither.
struct Wanted {
  std::string serial;
  int vendor = 0, product = 0;
};

bool parse_hex(const std::string& s, int& v) {
  if (s.empty() || s.size() > 4) return false;
  char* end = nullptr;
  const unsigned long n = std::strtoul(s.c_str(), &end, 16);
  if (*end != '\0') return false;
  v = static_cast<int>(n);
  return true;
}

// "ftdi", "ftdi:SERIAL", "ftdi:VID:PID".
bool parse_wanted(const std::string& name, Wanted& w) {
  if (name == "ftdi") return true;
  if (name.rfind("ftdi:", 0) != 0 || name.size() == 5) return false;
  const std::string rest = name.substr(5);
  const auto colon = rest.find(':');
  if (colon == std::string::npos) {
    w.serial = rest;
    return true;
  }
  return parse_hex(rest.substr(0, colon), w.vendor) && parse_hex(rest.substr(colon + 1), w.product);
}

struct Context {
  ftdi_context* ctx = ftdi_new();
  ~Context() {
    if (ctx != nullptr) ftdi_free(ctx);
  }
};

struct Found {
  FtdiDeviceInfo info;
  libusb_device* dev;
};

// The devices of `vendor`:`product` into `found`; their list stays in `lists` until freed.
std::string find(ftdi_context* ctx, int vendor, int product, std::vector<Found>& found,
                 std::vector<ftdi_device_list*>& lists) {
  ftdi_device_list* list = nullptr;
  const int n = ftdi_usb_find_all(ctx, &list, vendor, product);
  if (n < 0)
    return std::string("cannot look for FT232H adapters: libftdi1 failed (") +
           ftdi_get_error_string(ctx) + ")";
  lists.push_back(list);
  for (ftdi_device_list* d = list; d != nullptr; d = d->next) {
    Found f{{vendor, product, {}, {}, {}}, d->dev};
    char description[128] = "", serial[128] = "";
    if (ftdi_usb_get_strings(ctx, d->dev, nullptr, 0, description, sizeof description, serial,
                             sizeof serial) < 0)
      f.info.error = ftdi_get_error_string(ctx);
    f.info.description = description;
    f.info.serial = serial;
    found.push_back(std::move(f));
  }
  return {};
}

void free_lists(std::vector<ftdi_device_list*>& lists) {
  for (ftdi_device_list*& l : lists) ftdi_list_free(&l);
  lists.clear();
}

std::string find_all(ftdi_context* ctx, const Wanted& w, std::vector<Found>& found,
                     std::vector<ftdi_device_list*>& lists) {
  if (w.vendor != 0) return find(ctx, w.vendor, w.product, found, lists);
  for (int product : products)
    if (std::string e = find(ctx, ftdi_vendor, product, found, lists); !e.empty()) return e;
  return {};
}

std::string name_of(const FtdiDeviceInfo& d) {
  return d.serial.empty() ? "ftdi:" + hex4(d.vendor) + ":" + hex4(d.product) : "ftdi:" + d.serial;
}

class Ft232h : public FtdiPort, private BatchSide {
 public:
  Ft232h(ftdi_context* ctx, const ftdi::Wiring& wiring)
      : ctx_(ctx), wiring_(wiring), pins_(ftdi::output_pins(wiring)) {}

  ~Ft232h() override {
    if (!gone_) {
      // The drivers' own last line changes (their way to rest) go first, and at a normal end the
      // device runs them to their end; after a stop whatever the chip still holds is dropped.
      // Then the lines are set to rest at once.
      if (stopping()) {
        flush();
      } else {
        queue_.push_back(GET_BITS_LOW);
        unsigned char ad = 0;
        round_trip(&ad, 1);
      }
      ftdi_tcioflush(ctx_);
      queue_.clear();
      latch_rest();
      sent_ = {};
      queue_levels(true);
      flush();
    }
    ftdi_usb_close(ctx_);
    ftdi_free(ctx_);
  }

  // The latency timer read back: a device (or a driver in between) that keeps another one sends
  // every partly filled answer that much later, and each transfer waits for it.
  bool latency_read_back() {
    unsigned char kept = 0;
    if (ftdi_get_latency_timer(ctx_, &kept) < 0) return false;
    if (kept != latency_ms)
      note_ = "the FT232H's latency timer reads " + std::to_string(kept) + " ms, not the " +
              std::to_string(latency_ms) + " ms the program set, so each transfer waits " +
              std::to_string(kept) + " ms; plug the adapter in again, or check that no other "
              "driver (ftdi_sio) holds it";
    return true;
  }
  std::string setup_note() const override { return note_; }

  // Sets the engine up with every line at rest, the outputs' levels given while every pin is
  // still an input. An empty string, else the message.
  std::string start() {
    ctx_->usb_read_timeout = usb_timeout_ms;
    ctx_->usb_write_timeout = usb_timeout_ms;
    if (ftdi_set_latency_timer(ctx_, latency_ms) < 0 || !latency_read_back() ||
        ftdi_set_bitmode(ctx_, 0x00, BITMODE_RESET) < 0 ||
        ftdi_set_bitmode(ctx_, 0x00, BITMODE_MPSSE) < 0 || ftdi_tcioflush(ctx_) < 0)
      return std::string("cannot set up the FT232H's MPSSE engine: ") +
             ftdi_get_error_string(ctx_) + "; plug the adapter in again";
    // The engine answers a bad command with 0xFA and the command: what comes back proves that
    // the chip reads the command stream from its start.
    const unsigned char sync[] = {bad_command};
    queue_.assign(sync, sync + sizeof sync);
    unsigned char answer[2];
    if (!round_trip(answer, sizeof answer) || answer[0] != bad_command_answer ||
        answer[1] != bad_command)
      return "the FT232H did not answer as an MPSSE engine; plug the adapter in again (an "
             "FT2232H is used on its first interface)";
    // Undivided 60 MHz clock, no adaptive or three-phase clocking, no loopback: the state the
    // device's own timing will build on.
    queue_ = {DIS_DIV_5, DIS_ADAPTIVE, DIS_3_PHASE, LOOPBACK_END, TCK_DIVISOR, tck_divisor, 0x00};
    latch_rest();
    const ftdi::BusLevels rest = ftdi::output_levels(wiring_, data, control);
    const unsigned char undriven[] = {SET_BITS_LOW, rest.ad, 0x00, SET_BITS_HIGH, rest.ac, 0x00};
    queue_.insert(queue_.end(), undriven, undriven + sizeof undriven);
    queue_levels(true);
    flush();
    device_ = host_.now();
    return gone_ ? "the FT232H went away while it was set up; plug the adapter in again"
                 : std::string();
  }

  std::uint8_t read_status() override {
    if (mode_ == Mode::recording) {
      queue_.push_back(GET_BITS_LOW);
      ++answers_;
      return 0;
    }
    if (mode_ == Mode::replaying) {
      queue_.push_back(GET_BITS_LOW);
      if (answers_ < sampled_.size()) return ftdi::status_of(wiring_, sampled_[answers_++]);
    } else if (!gone_) {
      queue_.push_back(GET_BITS_LOW);
      unsigned char ad = 0;
      if (round_trip(&ad, 1)) return ftdi::status_of(wiring_, ad);
    }
    // A pager that does not answer: its supply present, SDA released, the decoder silent. The
    // transfer in progress then fails its check instead of reporting a missing supply.
    return adapter::bit_for(adapter::power, true) | adapter::bit_for(adapter::sda_in, true) |
           adapter::bit_for(adapter::decoder_data, true);
  }

  // The change is queued, and its time on the device returned: the waits that follow are queued
  // after it in the same stream, so that the device times them from the change itself. With
  // nothing queued the device may have run out of work, and its time is then the host's.
  std::uint64_t follow(std::uint16_t reg, std::uint8_t) override {
    if (reg != adapter::data_register && reg != adapter::control_register) return device_;
    if (queue_.empty()) device_ = std::max(device_, idle_now());
    queue_levels(false);
    note_step();
    replay_step();
    if (mode_ == Mode::live && queue_.size() >= queue_limit) flush();
    return device_;
  }

  // The device time queued so far.
  std::uint64_t now() override { return device_; }

  // Queues clock-only commands up to `deadline`, rounded up to whole clock periods so that no
  // wait is shorter than asked. The host runs ahead of the device by at most ahead_ns: beyond
  // it, it sends the queue and sleeps; a stop asked for then ends the wait early.
  bool wait_until(std::uint64_t deadline) override {
    if (deadline > device_) {
      std::uint64_t periods = (deadline - device_ + tck_period_ns - 1) / tck_period_ns;
      device_ += periods * tck_period_ns;
      for (; periods >= clk_bits_max; ) {
        const std::uint64_t bytes = std::min(periods / clk_bits_max, clk_bytes_max);
        const unsigned n = static_cast<unsigned>(bytes - 1);
        const unsigned char c[] = {CLK_BYTES, static_cast<unsigned char>(n & 0xFF),
                                   static_cast<unsigned char>(n >> 8)};
        queue_.insert(queue_.end(), c, c + sizeof c);
        periods -= bytes * clk_bits_max;
      }
      if (periods > 0) {
        const unsigned char c[] = {CLK_BITS, static_cast<unsigned char>(periods - 1)};
        queue_.insert(queue_.end(), c, c + sizeof c);
      }
      note_step();
      replay_step();
      if (mode_ != Mode::live) return true;
      if (queue_.size() >= queue_limit) flush();
    }
    if (mode_ == Mode::live && device_ > host_.now() + ahead_ns) {
      flush();
      return sleep_unless_stopped(device_ - ahead_ns);
    }
    return true;
  }

  // The registers hold the rest levels after the drivers' way to rest; a batch cut by the crash
  // is dropped with the rest of the queue.
  void rest_now() override {
    if (gone_) return;
    mode_ = Mode::live;
    holding_.reset();
    queue_.clear();
    ftdi_tcioflush(ctx_);
    queue_levels(true);
    flush();
  }

  void flush() override {
    if (queue_.empty() || mode_ != Mode::live) return;
    if (!gone_ && !send()) gone_ = true;
    queue_.clear();
  }

  bool gone() const override { return gone_; }

  // The routine runs once against a recorder (console/batch.h): its status reads answered 0 and
  // queued as "read data bits", its line changes and waits queued as commands. The commands go
  // to the device in a few transfers, cut only where the drivers allow it; then the routine runs
  // again from the same state with the sampled bits as its reads, and must queue the very same
  // commands. A stop asked for meanwhile sends no further transfer; the second run then ends
  // with it where the device stopped, so that the drivers bring the lines to rest from there.
  void batch(void (*routine)(void*), void* context) override {
    if (mode_ != Mode::live || gone_) {
      routine(context);
      return;
    }
    flush();
    start_ = {pace_state(), device_, data, control, sent_, sent_valid_};
    struct Back {
      Ft232h& port;
      ~Back() {
        port.mode_ = Mode::live;
        port.queue_.clear();
        port.holding_.reset();
      }
    } back{*this};
    mode_ = Mode::recording;
    answers_ = 0;
    steps_.clear();
    idle_ = host_.now();
    run_batch(*this, *this, routine, context, nullptr);
  }

 private:
  // Queues "set data bits" for each bus whose levels differ from those last queued (both when
  // `always`).
  void queue_levels(bool always) {
    const ftdi::BusLevels l = ftdi::output_levels(wiring_, data, control);
    if (always || !sent_valid_ || l.ad != sent_.ad) {
      const unsigned char c[] = {SET_BITS_LOW, l.ad, pins_.ad};
      queue_.insert(queue_.end(), c, c + sizeof c);
    }
    if (always || !sent_valid_ || l.ac != sent_.ac) {
      const unsigned char c[] = {SET_BITS_HIGH, l.ac, pins_.ac};
      queue_.insert(queue_.end(), c, c + sizeof c);
    }
    sent_ = l;
    sent_valid_ = true;
  }

  bool send() {
    const int n = static_cast<int>(queue_.size());
    return ftdi_write_data(ctx_, queue_.data(), n) == n;
  }

  // Sends the queue with Send Immediate and reads `size` answer bytes; false when the adapter
  // is gone (a failed transfer, or no answer in time).
  bool round_trip(unsigned char* answer, int size) {
    queue_.push_back(SEND_IMMEDIATE);
    flush();
    if (gone_) return false;
    if (!read_answers(answer, size)) gone_ = true;
    return !gone_;
  }

  enum class Mode { live, recording, replaying };
  struct Start {
    PaceState pace;
    std::uint64_t device;
    std::uint8_t data, control;
    ftdi::BusLevels sent;
    bool sent_valid;
  };
  // A place in a recorded batch where a transfer may end: after a whole command, where the
  // drivers allow a cut.
  struct Step {
    std::size_t bytes, answers;
    std::uint64_t device;
  };

  void cut_point() override { note_step(); }

  // The recorded commands sent, the answers in; the second run set up.
  bool recorded() override {
    recorded_.clear();
    recorded_.swap(queue_);
    end_ = device_;
    sampled_.clear();
    mode_ = Mode::live;
    stream(recorded_, start_.device);
    const bool whole = cut_ == recorded_.size();
    if (!gone_ && cut_ == 0 && !whole) {
      restore(start_);
      check_stop();
    }
    if (gone_) return false;
    restore(start_);
    mode_ = Mode::replaying;
    answers_ = 0;
    if (!whole) holding_.emplace();
    return true;
  }

  void replayed() override {
    if (queue_ != recorded_ || device_ != end_)
      throw std::logic_error("the FT232H batch ran otherwise the second time");
  }

  void restore(const Start& start) {
    set_pace_state(start.pace);
    device_ = start.device;
    data = start.data;
    control = start.control;
    sent_ = start.sent;
    sent_valid_ = start.sent_valid;
  }

  // In a batch's second run, where the device stopped: the stop is taken.
  void replay_step() {
    if (mode_ != Mode::replaying || !holding_ || queue_.size() < cut_) return;
    holding_.reset();
    check_stop();
  }

  // The host's time where the device may have run out of work; in a batch's second run, the time
  // its first run took, so that both queue the same.
  std::uint64_t idle_now() { return mode_ == Mode::live ? host_.now() : idle_; }

  void note_step() {
    if (mode_ != Mode::recording || !batch_cut_allowed()) return;
    steps_.push_back({queue_.size(), answers_, device_});
  }

  // Sends the recorded batch in transfers, each ending with Send Immediate, the next one written
  // before the answers of the one before are read; the answers into sampled_. A stop asked for
  // between two transfers purges the rest and is taken.
  void stream(const std::vector<unsigned char>& recorded, std::uint64_t from) {
    struct Transfer {
      std::size_t begin, end, answers;
    };
    std::vector<Transfer> transfers;
    Step at{0, 0, from};
    steps_.push_back({recorded.size(), answers_, device_});
    for (std::size_t i = 0; i < steps_.size();) {
      std::size_t j = i;
      while (j + 1 < steps_.size() && steps_[j + 1].answers - at.answers <= answers_per_transfer &&
             steps_[j + 1].device - at.device <= transfer_ns)
        ++j;
      if (steps_[j].bytes == at.bytes) ++j;  // one step longer than a transfer goes alone
      if (j >= steps_.size()) break;
      if (steps_[j].bytes > at.bytes)
        transfers.push_back({at.bytes, steps_[j].bytes, steps_[j].answers - at.answers});
      at = steps_[j];
      i = j + 1;
    }
    std::size_t written = 0;
    auto write = [&](const Transfer& t) {
      queue_.assign(recorded.begin() + static_cast<long>(t.begin),
                    recorded.begin() + static_cast<long>(t.end));
      queue_.push_back(SEND_IMMEDIATE);
      flush();
      ++written;
    };
    cut_ = 0;
    for (std::size_t k = 0; k < transfers.size() && !gone_; ++k) {
      if (k == 0) {
        if (stop_asked()) return;
        write(transfers[0]);
      }
      if (written == k + 1 && k + 1 < transfers.size() && !stop_asked()) write(transfers[k + 1]);
      const std::size_t n = transfers[k].answers;
      const std::size_t have = sampled_.size();
      sampled_.resize(have + n);
      if (n > 0 && !read_answers(sampled_.data() + have, static_cast<int>(n))) gone_ = true;
      cut_ = transfers[k].end;
      if (written == k + 1) break;
    }
    if (transfers.empty()) cut_ = recorded.size();
  }

  // Reads `size` answer bytes; false when the adapter is gone (a failed transfer, or no answer in
  // time). The time runs from the last answer that came, so a long batch whose answers arrive a
  // few at a time on a busy host is never taken for an adapter that went away.
  bool read_answers(unsigned char* answer, int size) {
    // The answer comes once the device has run what was queued before it.
    const std::uint64_t ahead = device_ > host_.now() ? device_ - host_.now() : 0;
    auto deadline =
        std::chrono::steady_clock::now() + answer_timeout + std::chrono::nanoseconds(ahead);
    int got = 0;
    while (got < size) {
      const int n = ftdi_read_data(ctx_, answer + got, size - got);
      if (n < 0 || (n == 0 && std::chrono::steady_clock::now() > deadline)) return false;
      got += n;
      if (n > 0)
        deadline = std::max(deadline, std::chrono::steady_clock::now() + answer_timeout);
      else
        std::this_thread::yield();
    }
    return true;
  }

  ftdi_context* ctx_;
  ftdi::Wiring wiring_;
  ftdi::BusLevels pins_;  // the pins that drive: the directions of both buses
  RealClock host_;
  std::uint64_t device_ = 0;  // the device time at the end of what is queued and sent, in ns
  std::vector<unsigned char> queue_;
  ftdi::BusLevels sent_;                 // the levels last queued
  bool sent_valid_ = false;
  bool gone_ = false;
  std::string note_;  // what the set-up found worth telling the adapter check
  Mode mode_ = Mode::live;
  std::uint64_t idle_ = 0;
  std::size_t answers_ = 0;             // reads recorded, or replayed, in the batch
  std::vector<Step> steps_;
  std::vector<unsigned char> sampled_;  // the batch's answers
  std::size_t cut_ = 0;                 // the bytes of the batch that the device ran
  std::optional<StopsHeld> holding_;    // in the second run, until where the device stopped
  Start start_{};                       // the batch's start, to which its second run goes back
  std::vector<unsigned char> recorded_;  // the commands of the batch's first run
  std::uint64_t end_ = 0;               // the device time at their end
};

}  // namespace

bool is_ftdi_port(const std::string& name) { return name == "ftdi" || name.rfind("ftdi:", 0) == 0; }

std::string find_ftdi_devices(std::vector<FtdiDeviceInfo>& devices) {
  devices.clear();
  Context c;
  if (c.ctx == nullptr) return "cannot look for FT232H adapters: libftdi1 could not start";
  std::vector<Found> found;
  std::vector<ftdi_device_list*> lists;
  const std::string e = find_all(c.ctx, Wanted{}, found, lists);
  free_lists(lists);
  for (Found& f : found) devices.push_back(std::move(f.info));
  return e;
}

std::string describe_ftdi_devices(const std::vector<FtdiDeviceInfo>& devices) {
  int width = 0;
  for (const auto& d : devices) width = std::max(width, static_cast<int>(name_of(d).size()));
  std::string s;
  for (const FtdiDeviceInfo& d : devices) {
    char line[512];
    std::snprintf(line, sizeof line, "%-*s  %s:%s  %s\n", width, name_of(d).c_str(),
                  hex4(d.vendor).c_str(), hex4(d.product).c_str(),
                  d.error.empty() ? d.description.c_str()
                                  : "(no access: it needs the udev rule and the group plugdev)");
    s += line;
  }
  return s;
}

std::unique_ptr<FtdiPort> open_ftdi_port(const std::string& name, const ftdi::Wiring& wiring,
                                         std::string& error) {
  Wanted wanted;
  if (!parse_wanted(name, wanted)) {
    error = "no such port " + name + "; name an FT232H as ftdi, ftdi:SERIAL or ftdi:VID:PID "
            "(hexadecimal)";
    return nullptr;
  }
  Context c;
  if (c.ctx == nullptr || ftdi_set_interface(c.ctx, INTERFACE_A) < 0) {
    error = "cannot use libftdi1: it could not start";
    return nullptr;
  }
  std::vector<Found> found;
  std::vector<ftdi_device_list*> lists;
  if (error = find_all(c.ctx, wanted, found, lists); !error.empty()) {
    free_lists(lists);
    return nullptr;
  }
  std::vector<Found> chosen;
  for (const Found& f : found)
    if (wanted.serial.empty() || f.info.serial == wanted.serial) chosen.push_back(f);
  bool unreadable = false;
  for (const Found& f : found) unreadable = unreadable || !f.info.error.empty();
  if (chosen.empty()) {
    free_lists(lists);
    if (unreadable)
      error = "cannot read the serial numbers of the FT232H adapters: no access to the USB "
              "devices; " + std::string(access_advice);
    else if (wanted.vendor != 0)
      error = "no USB device " + hex4(wanted.vendor) + ":" + hex4(wanted.product) +
              " found; plug the adapter in (lsusb lists it)";
    else if (!wanted.serial.empty())
      error = "no FT232H with the serial number " + wanted.serial + " found; " +
              program_name() + " --list-ports shows those found";
    else
      error = "no FT232H or FT2232H found; plug the adapter in (lsusb lists it as 0403:6014 or "
              "0403:6010)";
    return nullptr;
  }
  if (chosen.size() > 1) {
    std::string names;
    for (const Found& f : chosen) names += (names.empty() ? "" : ", ") + name_of(f.info);
    free_lists(lists);
    error = "several FT232H adapters found (" + names + "); name one with --port ftdi:SERIAL";
    return nullptr;
  }
  const FtdiDeviceInfo info = chosen[0].info;
  const int code = ftdi_usb_open_dev(c.ctx, chosen[0].dev);
  free_lists(lists);
  const std::string head = "cannot open the FT232H " + name_of(info) + ": ";
  if (code == -4 || (code < 0 && !info.error.empty())) {
    error = head + "no access to the USB device; " + access_advice;
    return nullptr;
  }
  if (code == -5) {
    error = head + "another program has claimed it; end that program and try again";
    return nullptr;
  }
  if (code < 0) {
    error = head + ftdi_get_error_string(c.ctx) + "; plug the adapter in again";
    return nullptr;
  }
  auto port = std::make_unique<Ft232h>(c.ctx, wiring);
  c.ctx = nullptr;  // the port owns it now
  if (error = port->start(); !error.empty()) return nullptr;
  return port;
}

std::string FtdiPort::gone_message() const { return gone() ? ftdi_gone_message() : std::string(); }

std::string ftdi_gone_message() {
  return "the FT232H adapter went away during a transfer (unplugged?); the pager may hold part "
         "of it: plug the adapter in again and repeat the transfer";
}

}  // namespace platform
