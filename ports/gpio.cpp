// The GPIO back end through libgpiod (1.6 or 2.x, behind ports/gpiod_chip.h): finding the chips,
// opening one and requesting the adapter's lines with the outputs at rest, the register view over
// the line values, and the way out at rest.
#include "ports/gpio.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "console/adapter_lines.h"
#include "console/latch.h"
#include "ports/gpiod_chip.h"

namespace platform {

namespace {

constexpr char port_prefix[] = "gpio:";

const char* access_advice =
    "install the udev rule 60-k40eedi-gpio.rules (the package and cmake --install put it in "
    "place), add yourself to the group gpio and log in again";

// The inputs whose adapter line has no driver of its own: the EEPROM's and the decoder's data
// outputs only pull low, as open-drain outputs, so the GPIO line's pull-up gives their high (as
// the PC port's pull-ups do). The pager's supply drives the power line; a pull-up there would
// show a supply where there is none.
constexpr bool needs_pull_up(const adapter::Line& line) {
  return &line == &adapter::sda_in || &line == &adapter::decoder_data;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A request of lines of one chip: the lines' offsets, each line's index in adapter::lines, and
// the request once made.
struct Request {
  std::array<unsigned, gpio::line_count> offset{};
  std::array<std::size_t, gpio::line_count> index{};
  unsigned count = 0;
  std::unique_ptr<gpiod::LineRequest> lines;

  void add(unsigned line_offset, std::size_t i) {
    offset[count] = line_offset;
    index[count++] = i;
  }
  unsigned size() const { return count; }
  // Requests the lines, if any, by the program's name; false with errno.
  bool make(gpiod::Chip& chip, gpiod::Setting setting, const int* first_values) {
    if (count == 0) return true;
    lines = chip.request(offset.data(), count, setting, first_values, program_name());
    return lines != nullptr;
  }
};

class GpioPort : public LatchedPort {
 public:
  GpioPort(std::unique_ptr<gpiod::Chip> chip, const gpio::Wiring& wiring)
      : chip_(std::move(chip)), wiring_(wiring) {}

  // The requests go before the chip closes, the outputs' first.
  ~GpioPort() override {
    if (requested_) {
      latch_rest();
      set_outputs();
      for (Request* r : {&outputs_, &pulled_up_, &plain_}) r->lines.reset();
    }
    chip_.reset();
  }

  // Finds the lines on the chip and requests them. An empty string, else the message.
  std::string start() {
    const std::string& chip = chip_->name();
    const unsigned count = chip_->lines();
    std::array<unsigned, gpio::line_count> found{};
    std::array<bool, gpio::line_count> used{};
    std::array<std::string, gpio::line_count> consumer{};
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      const adapter::Line& line = *adapter::lines[i];
      const gpio::Wire& w = wiring_.wire[i];
      if (!w.name.empty()) {
        if (!chip_->find_line(w.name, found[i]))
          return chip + " has no line called " + quoted(w.name) + " (for " + line.name +
                 "); gpioinfo " + chip + " lists its lines";
      } else {
        if (w.offset >= count)
          return "the wiring puts " + std::string(line.name) + " on the line " +
                 std::to_string(w.offset) + ", but " + chip + " has lines 0-" +
                 std::to_string(count - 1) + "; give a wiring of that chip with --wiring FILE";
        found[i] = w.offset;
      }
      if (!chip_->line_use(found[i], used[i], consumer[i]))
        return "cannot read the line " + std::to_string(found[i]) + " of " + chip + ": " +
               std::strerror(errno);
      for (std::size_t j = 0; j < i; ++j)
        if (found[j] == found[i])
          return "the wiring puts " + std::string(adapter::lines[j]->name) + " and " + line.name +
                 " on the same line " + std::to_string(found[i]) + " of " + chip + "; " +
                 gpio::same_line_advice(wiring_, j, i);
    }
    for (std::size_t i = 0; i < gpio::line_count; ++i)
      if (used[i]) return held(i, found[i], consumer[i]);

    std::array<int, gpio::line_count> rest{};
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      const adapter::Line& line = *adapter::lines[i];
      if (line.direction == adapter::Direction::out) {
        rest[outputs_.size()] =
            gpio::output_level(wiring_, i, adapter::rest_of(adapter::data_register),
                               adapter::rest_of(adapter::control_register));
        outputs_.add(found[i], i);
      } else {
        (needs_pull_up(line) ? pulled_up_ : plain_).add(found[i], i);
      }
    }
    if (!outputs_.make(*chip_, gpiod::Setting::output, rest.data())) return refused(outputs_);
    requested_ = true;
    if (!pulled_up_.make(*chip_, gpiod::Setting::input_pull_up, nullptr))
      return refused(pulled_up_);
    if (!plain_.make(*chip_, gpiod::Setting::input, nullptr)) return refused(plain_);
    latch_rest();
    return {};
  }

  std::uint8_t read_status() override {
    std::uint8_t s = 0;
    for (Request* r : {&pulled_up_, &plain_}) {
      if (r->size() == 0) continue;
      std::array<int, gpio::line_count> values{};
      if (!r->lines->get(values.data())) return 0;
      for (unsigned k = 0; k < r->size(); ++k)
        s |= gpio::register_bit(wiring_, r->index[k], values[k] != 0);
    }
    return s;
  }

  // The clock is read once the set has returned, when the lines have their new levels.
  std::uint64_t follow(std::uint16_t reg, std::uint8_t) override {
    if (reg == adapter::data_register || reg == adapter::control_register) set_outputs();
    return clock().now();
  }

 private:
  // Sets every output from the program's copy of the registers, as one request.
  void set_outputs() {
    std::array<int, gpio::line_count> values{};
    for (unsigned k = 0; k < outputs_.size(); ++k)
      values[k] = gpio::output_level(wiring_, outputs_.index[k], data, control);
    outputs_.lines->set(values.data());
  }

  std::string line_name(std::size_t i, unsigned offset) const {
    return "the GPIO line " + std::to_string(offset) + " (" + adapter::lines[i]->name + ") of " +
           chip_->name();
  }

  std::string held(std::size_t i, unsigned offset, const std::string& consumer) const {
    return line_name(i, offset) + " is in use" +
           (!consumer.empty() ? " by " + quoted(consumer) : std::string()) +
           "; end the program that holds it or turn off the function that claims it "
           "(a device-tree overlay), or wire the adapter elsewhere with --wiring FILE";
  }

  // The message for a request that failed with errno.
  std::string refused(const Request& r) const {
    const int e = errno;
    bool used = false;
    std::string consumer;
    if (e == EBUSY)
      for (unsigned k = 0; k < r.size(); ++k)
        if (chip_->line_use(r.offset[k], used, consumer) && used)
          return held(r.index[k], r.offset[k], consumer);
    if (e == EBUSY)
      return "a line of " + chip_->name() + " is in use by another program; end it and try again";
    return "cannot request the adapter's lines of " + chip_->name() + ": " + std::strerror(e) +
           (e == EACCES || e == EPERM ? std::string("; ") + access_advice : "");
  }

  std::unique_ptr<gpiod::Chip> chip_;
  gpio::Wiring wiring_;
  Request outputs_, pulled_up_, plain_;
  bool requested_ = false;  // the outputs are the program's
};

// The message for a chip `name` that gpiod::Chip::open did not open, from errno.
std::string open_failed(const std::string& name) {
  const int e = errno;
  if (e == EACCES || e == EPERM)
    return "cannot open the GPIO chip " + name + ": no permission; " + access_advice;
  if (e == ENOENT)
    return "no GPIO chip " + name + " found; " + std::string(program_name()) +
           " --list-ports lists the chips (name, label, lines)";
  if (e == ENOTTY || e == ENODEV || e == EINVAL)
    return name + " is not a GPIO chip; " + std::string(program_name()) +
           " --list-ports lists the chips";
  return "cannot open the GPIO chip " + name + ": " + std::strerror(e);
}

// The message for the chips that gpiod::Chip::open_all could not look at, from errno.
std::string cannot_look() {
  if (errno == EACCES || errno == EPERM)
    return std::string("cannot look at the GPIO chips: no permission; ") + access_advice;
  return std::string("cannot look at the GPIO chips: ") + std::strerror(errno);
}

// The chip `name` picks: gpio:CHIP, or for "gpio" the header chip found by its label.
std::unique_ptr<gpiod::Chip> open_chip(const std::string& name, std::string& error) {
  if (name.size() > std::strlen(port_prefix)) {
    const std::string chip = name.substr(std::strlen(port_prefix));
    std::unique_ptr<gpiod::Chip> c = gpiod::Chip::open(chip);
    if (c == nullptr) error = open_failed(chip);
    return c;
  }
  std::vector<std::unique_ptr<gpiod::Chip>> chips;
  if (!gpiod::Chip::open_all(chips)) {
    error = cannot_look();
    return nullptr;
  }
  std::unique_ptr<gpiod::Chip> found;
  for (std::unique_ptr<gpiod::Chip>& c : chips)
    if (found == nullptr && gpio::is_header_chip(c->label())) found = std::move(c);
  if (found == nullptr) {
    std::string labels;
    for (const char* l : gpio::header_labels)
      labels += (labels.empty() ? "" : ", ") + std::string(l);
    error = "no Raspberry Pi GPIO header found (no chip labelled " + labels + "); name the chip "
            "with --port gpio:CHIP and give its wiring with --wiring FILE";
  }
  return found;
}

}  // namespace

bool is_gpio_port(const std::string& name) {
  return name == "gpio" || name.rfind(port_prefix, 0) == 0;
}

std::string find_gpio_chips(std::vector<GpioChipInfo>& chips) {
  chips.clear();
  std::vector<std::unique_ptr<gpiod::Chip>> open;
  if (!gpiod::Chip::open_all(open)) return cannot_look();
  for (const std::unique_ptr<gpiod::Chip>& c : open)
    chips.push_back({c->name(), c->label(), c->lines()});
  return {};
}

std::string describe_gpio_chips(const std::vector<GpioChipInfo>& chips) {
  std::size_t name_width = 0, label_width = 0;
  for (const GpioChipInfo& c : chips) {
    name_width = std::max(name_width, std::strlen(port_prefix) + c.name.size());
    label_width = std::max(label_width, c.label.size());
  }
  std::string s;
  for (const GpioChipInfo& c : chips) {
    std::string name = port_prefix + c.name, label = c.label;
    name.resize(name_width, ' ');
    label.resize(label_width, ' ');
    s += name + "  " + label + "  " + std::to_string(c.lines) + " lines" +
         (gpio::is_header_chip(c.label) ? " (the GPIO header: --port gpio)" : "") + "\n";
  }
  return s;
}

std::unique_ptr<PortBackend> open_gpio_port(const std::string& name, const gpio::Wiring* wiring,
                                            std::string& error) {
  std::unique_ptr<gpiod::Chip> chip = open_chip(name, error);
  if (chip == nullptr) return nullptr;
  const std::string kept = wiring == nullptr ? "" : gpio::defaulted_lines(*wiring);
  if ((wiring == nullptr || !kept.empty()) && !gpio::is_header_chip(chip->label())) {
    error = chip->name() + " (" + chip->label() +
            ") is not a Raspberry Pi's GPIO header, for which the default wiring is; " +
            (wiring == nullptr ? "give its wiring with --wiring FILE"
                               : "the wiring file leaves out " + kept +
                                     ": give every line its line of this chip");
    return nullptr;
  }
  auto port = std::make_unique<GpioPort>(std::move(chip),
                                         wiring != nullptr ? *wiring : gpio::default_wiring());
  if (error = port->start(); !error.empty()) return nullptr;
  return port;
}

}  // namespace platform
