// The GPIO back end through libgpiod 1.6: finding the chips, opening one and requesting the
// adapter's lines with the outputs at rest, the register view over the line values, and the way
// out at rest.
#include "ports/gpio.h"

#include <gpiod.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "console/adapter_lines.h"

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

// A request of lines of one chip: the lines, and each line's index in adapter::lines.
struct Request {
  gpiod_line_bulk bulk = GPIOD_LINE_BULK_INITIALIZER;
  std::array<std::size_t, gpio::line_count> index{};

  void add(gpiod_line* line, std::size_t i) {
    index[gpiod_line_bulk_num_lines(&bulk)] = i;
    gpiod_line_bulk_add(&bulk, line);
  }
  unsigned size() { return gpiod_line_bulk_num_lines(&bulk); }
};

class GpioPort : public PortBackend {
 public:
  GpioPort(gpiod_chip* chip, const gpio::Wiring& wiring) : chip_(chip), wiring_(wiring) {}

  ~GpioPort() override {
    if (requested_) {
      data_ = adapter::rest_of(adapter::data_register);
      control_ = adapter::rest_of(adapter::control_register);
      set_outputs();
      for (Request* r : {&outputs_, &pulled_up_, &plain_})
        if (r->size() > 0) gpiod_line_release_bulk(&r->bulk);
    }
    gpiod_chip_close(chip_);
  }

  // Finds the lines on the chip and requests them. An empty string, else the message.
  std::string start() {
    const std::string chip = gpiod_chip_name(chip_);
    const unsigned count = gpiod_chip_num_lines(chip_);
    std::array<gpiod_line*, gpio::line_count> found{};
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      const adapter::Line& line = *adapter::lines[i];
      const gpio::Wire& w = wiring_.wire[i];
      if (!w.name.empty()) {
        found[i] = gpiod_chip_find_line(chip_, w.name.c_str());
        if (found[i] == nullptr)
          return chip + " has no line called " + quoted(w.name) + " (for " + line.name +
                 "); gpioinfo " + chip + " lists its lines";
      } else {
        if (w.offset >= count)
          return "the wiring puts " + std::string(line.name) + " on the line " +
                 std::to_string(w.offset) + ", but " + chip + " has lines 0-" +
                 std::to_string(count - 1) + "; give a wiring of that chip with --wiring FILE";
        found[i] = gpiod_chip_get_line(chip_, w.offset);
        if (found[i] == nullptr)
          return "cannot read the line " + std::to_string(w.offset) + " of " + chip + ": " +
                 std::strerror(errno);
      }
      for (std::size_t j = 0; j < i; ++j)
        if (found[j] == found[i])
          return "the wiring puts " + std::string(adapter::lines[j]->name) + " and " + line.name +
                 " on the same line " + std::to_string(gpiod_line_offset(found[i])) + " of " +
                 chip + "; " + gpio::same_line_advice(wiring_, j, i);
    }
    for (std::size_t i = 0; i < gpio::line_count; ++i)
      if (gpiod_line_is_used(found[i])) return held(i, found[i]);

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
    const char* consumer = program_name();
    if (gpiod_line_request_bulk_output(&outputs_.bulk, consumer, rest.data()) < 0)
      return refused(outputs_);
    requested_ = true;
    const gpiod_line_request_config pulled{consumer, GPIOD_LINE_REQUEST_DIRECTION_INPUT,
                                           GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP};
    const gpiod_line_request_config plain{consumer, GPIOD_LINE_REQUEST_DIRECTION_INPUT, 0};
    if (pulled_up_.size() > 0 && gpiod_line_request_bulk(&pulled_up_.bulk, &pulled, nullptr) < 0) {
      const std::string e = refused(pulled_up_);
      pulled_up_ = {};
      plain_ = {};
      return e;
    }
    if (plain_.size() > 0 && gpiod_line_request_bulk(&plain_.bulk, &plain, nullptr) < 0) {
      const std::string e = refused(plain_);
      plain_ = {};
      return e;
    }
    data_ = adapter::rest_of(adapter::data_register);
    control_ = adapter::rest_of(adapter::control_register);
    return {};
  }

  std::uint8_t in(std::uint16_t reg) override {
    switch (reg) {
      case adapter::data_register: return data_;
      case adapter::control_register: return control_;
      default: break;
    }
    std::uint8_t s = 0;
    for (Request* r : {&pulled_up_, &plain_}) {
      if (r->size() == 0) continue;
      std::array<int, gpio::line_count> values{};
      if (gpiod_line_get_value_bulk(&r->bulk, values.data()) < 0) return 0;
      for (unsigned k = 0; k < r->size(); ++k)
        s |= gpio::register_bit(wiring_, r->index[k], values[k] != 0);
    }
    return s;
  }

  // The clock is read once the set has returned, when the lines have their new levels.
  std::uint64_t out(std::uint16_t reg, std::uint8_t value) override {
    if (reg == adapter::data_register)
      data_ = value;
    else if (reg == adapter::control_register)
      control_ = value;
    else
      return clock().now();
    set_outputs();
    return clock().now();
  }

 private:
  // Sets every output from the program's copy of the registers, as one request.
  void set_outputs() {
    std::array<int, gpio::line_count> values{};
    for (unsigned k = 0; k < outputs_.size(); ++k)
      values[k] = gpio::output_level(wiring_, outputs_.index[k], data_, control_);
    gpiod_line_set_value_bulk(&outputs_.bulk, values.data());
  }

  std::string line_name(std::size_t i, gpiod_line* line) const {
    return "the GPIO line " + std::to_string(gpiod_line_offset(line)) + " (" +
           adapter::lines[i]->name + ") of " + gpiod_chip_name(chip_);
  }

  std::string held(std::size_t i, gpiod_line* line) const {
    const char* consumer = gpiod_line_consumer(line);
    return line_name(i, line) + " is in use" +
           (consumer != nullptr && *consumer != '\0' ? " by " + quoted(consumer) : std::string()) +
           "; end the program that holds it or turn off the function that claims it "
           "(a device-tree overlay), or wire the adapter elsewhere with --wiring FILE";
  }

  // The message for a request that failed with errno.
  std::string refused(Request& r) const {
    const int e = errno;
    if (e == EBUSY)
      for (unsigned k = 0; k < r.size(); ++k) {
        gpiod_line* line = gpiod_line_bulk_get_line(&r.bulk, k);
        gpiod_line_update(line);
        if (gpiod_line_is_used(line)) return held(r.index[k], line);
      }
    if (e == EBUSY)
      return "a line of " + std::string(gpiod_chip_name(chip_)) +
             " is in use by another program; end it and try again";
    return "cannot request the adapter's lines of " + std::string(gpiod_chip_name(chip_)) + ": " +
           std::strerror(e) + (e == EACCES || e == EPERM ? std::string("; ") + access_advice : "");
  }

  gpiod_chip* chip_;
  gpio::Wiring wiring_;
  Request outputs_, pulled_up_, plain_;
  bool requested_ = false;  // the outputs are the program's
  std::uint8_t data_ = 0, control_ = 0;  // the registers as the drivers wrote them
};

// The message for a chip `name` that gpiod_chip_open_lookup did not open, from errno.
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

// The chip `name` picks: gpio:CHIP, or for "gpio" the header chip found by its label.
gpiod_chip* open_chip(const std::string& name, std::string& error) {
  if (name.size() > std::strlen(port_prefix)) {
    const std::string chip = name.substr(std::strlen(port_prefix));
    gpiod_chip* c = gpiod_chip_open_lookup(chip.c_str());
    if (c == nullptr) error = open_failed(chip);
    return c;
  }
  gpiod_chip_iter* iter = gpiod_chip_iter_new();
  if (iter == nullptr) {
    error = errno == EACCES || errno == EPERM
                ? std::string("cannot look at the GPIO chips: no permission; ") + access_advice
                : std::string("cannot look at the GPIO chips: ") + std::strerror(errno);
    return nullptr;
  }
  gpiod_chip* found = nullptr;
  for (gpiod_chip* c = gpiod_chip_iter_next_noclose(iter); c != nullptr;
       c = gpiod_chip_iter_next_noclose(iter)) {
    if (found == nullptr && gpio::is_header_chip(gpiod_chip_label(c)))
      found = c;
    else
      gpiod_chip_close(c);
  }
  gpiod_chip_iter_free_noclose(iter);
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
  gpiod_chip_iter* iter = gpiod_chip_iter_new();
  if (iter == nullptr) {
    if (errno == EACCES || errno == EPERM)
      return std::string("cannot look at the GPIO chips: no permission; ") + access_advice;
    return std::string("cannot look at the GPIO chips: ") + std::strerror(errno);
  }
  for (gpiod_chip* c = gpiod_chip_iter_next(iter); c != nullptr; c = gpiod_chip_iter_next(iter))
    chips.push_back({gpiod_chip_name(c), gpiod_chip_label(c), gpiod_chip_num_lines(c)});
  gpiod_chip_iter_free(iter);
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
  gpiod_chip* chip = open_chip(name, error);
  if (chip == nullptr) return nullptr;
  const std::string kept = wiring == nullptr ? "" : gpio::defaulted_lines(*wiring);
  if ((wiring == nullptr || !kept.empty()) && !gpio::is_header_chip(gpiod_chip_label(chip))) {
    error = std::string(gpiod_chip_name(chip)) + " (" + gpiod_chip_label(chip) +
            ") is not a Raspberry Pi's GPIO header, for which the default wiring is; " +
            (wiring == nullptr ? "give its wiring with --wiring FILE"
                               : "the wiring file leaves out " + kept +
                                     ": give every line its line of this chip");
    gpiod_chip_close(chip);
    return nullptr;
  }
  auto port =
      std::make_unique<GpioPort>(chip, wiring != nullptr ? *wiring : gpio::default_wiring());
  if (error = port->start(); !error.empty()) return nullptr;
  return port;
}

}  // namespace platform
