// The GPIO chips of the libgpiod stand-ins, with the adapter and the pager behind one chip's lines
// (tests/standin/gpio_chips.h).
#include "tests/standin/gpio_chips.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "console/adapter_lines.h"
#include "ports/gpio_wiring.h"
#include "tests/standin/hardware.h"
#include "tests/standin/readme_wiring.h"

namespace standin::chips {

namespace {

constexpr char dev_prefix[] = "/dev/";

// A line of the adapter on a line of the chip, as the stand-in wires it: from its own copy of the
// README's table (tests/standin/readme_wiring.h), or from the wiring file of K40_GPIO_WIRING.
struct Wire {
  unsigned offset = 0;
  bool inverted = false;  // through an inverting buffer
  const wiring::PortPin* port = nullptr;  // where the parallel port has the line
  bool rests_high = false;
};

// The wires in the order of adapter::lines, each found by its parallel-port pin.
std::vector<Wire> readme_wires() {
  std::vector<Wire> wires(gpio::line_count);
  for (const wiring::Row& r : wiring::gpio_rows)
    for (std::size_t i = 0; i < gpio::line_count; ++i)
      if (adapter::lines[i]->pin == r.port_pin)
        wires[i] = {static_cast<unsigned>(std::stoul(r.place)), false, wiring::port_pin(r.port_pin),
                    std::string(r.rest) == "high"};
  return wires;
}

// A wiring file, read as the program reads it; a line named GPIOn is the chip's line n.
std::vector<Wire> file_wires(const std::string& path) {
  gpio::Wiring w;
  if (const std::string e = gpio::read_wiring(path, w); !e.empty()) give_up(e);
  std::vector<Wire> wires(gpio::line_count);
  for (std::size_t i = 0; i < gpio::line_count; ++i) {
    const gpio::Wire& g = w.wire[i];
    if (!g.name.empty() && g.name.rfind("GPIO", 0) != 0)
      give_up("K40_GPIO_WIRING: no line " + g.name);
    wires[i] = {g.name.empty() ? g.offset : static_cast<unsigned>(std::stoul(g.name.substr(4))),
                g.inverted, wiring::port_pin(adapter::lines[i]->pin),
                adapter::lines[i]->rest == adapter::Rest::high};
  }
  return wires;
}

// The adapter on one chip's lines.
struct Adapter {
  platform::RealClock host;  // the lines change when the program sets them
  Hardware hardware{host};
  std::vector<Wire> wires;
  Chip* chip;
  std::vector<bool> first_done = std::vector<bool>(gpio::line_count, false);

  explicit Adapter(Chip* c) : chip(c) {
    const std::string path = env("K40_GPIO_WIRING");
    wires = path.empty() ? readme_wires() : file_wires(path);
  }

  // The GPIO level of the output `index` at rest.
  bool rest(std::size_t index) const { return wires[index].rests_high != wires[index].inverted; }

  // The level on line `index` of adapter::lines: as driven, else at rest as the README's pull
  // resistors hold it.
  bool level(std::size_t index) const {
    const int d = chip->driven[wires[index].offset];
    return d >= 0 ? d != 0 : rest(index);
  }

  // The adapter's registers follow the lines.
  void apply() {
    std::uint8_t data = 0, control = 0;
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      const Wire& w = wires[i];
      if (w.port->input || (level(i) != w.inverted) == w.port->inverted) continue;
      (w.port->reg == adapter::control_register ? control : data) |=
          static_cast<std::uint8_t>(1u << w.port->bit);
    }
    sim::Adapter& a = hardware.adapter;
    if (data != a.data) a.out(adapter::data_register, data);
    if (control != a.control) a.out(adapter::control_register, control);
  }

  // The adapter line on `offset`, or line_count.
  std::size_t at(unsigned offset) const {
    for (std::size_t i = 0; i < gpio::line_count; ++i)
      if (wires[i].offset == offset) return i;
    return gpio::line_count;
  }

  bool at_rest(std::size_t i) const { return level(i) == rest(i); }

  // What an input line reads: the pager's level, through the parallel port's status bit and the
  // wiring.
  int input(std::size_t i) {
    const Wire& w = wires[i];
    const bool line = (((hardware.adapter.status() >> w.port->bit) & 1) != 0) != w.port->inverted;
    return line != w.inverted ? 1 : 0;
  }
};

struct Machine {
  std::vector<std::unique_ptr<Chip>> chips;
  std::unique_ptr<Adapter> adapter;
  Chip* adapter_chip = nullptr;
  bool refuse = false;

  Machine() {
    const char* listed = std::getenv("K40_GPIO_CHIPS");
    std::istringstream words(listed != nullptr
                                 ? listed
                                 : "gpiochip0=pinctrl-bcm2711:58 gpiochip1=raspberrypi-exp-gpio:8");
    for (std::string word; words >> word;) {
      const auto eq = word.find('='), colon = word.rfind(':');
      if (eq == std::string::npos || colon == std::string::npos || colon < eq)
        give_up("K40_GPIO_CHIPS: '" + word + "' is not NAME=LABEL:LINES");
      auto c = std::make_unique<Chip>();
      c->name = word.substr(0, eq);
      c->label = word.substr(eq + 1, colon - eq - 1);
      c->lines.resize(std::stoul(word.substr(colon + 1)));
      for (std::size_t i = 0; i < c->lines.size(); ++i)
        c->lines[i].name = "GPIO" + std::to_string(i);
      c->driven.assign(c->lines.size(), -1);
      chips.push_back(std::move(c));
    }
    std::istringstream held(env("K40_GPIO_HELD"));
    for (std::string word; held >> word;) {
      const auto colon = word.find(':'), eq = word.find('=');
      Chip* c = colon == std::string::npos ? nullptr : find(word.substr(0, colon));
      if (c == nullptr || eq == std::string::npos)
        give_up("K40_GPIO_HELD: '" + word + "' is not CHIP:OFFSET=CONSUMER of a chip");
      c->lines.at(std::stoul(word.substr(colon + 1, eq - colon - 1))).held = word.substr(eq + 1);
    }
    const std::string wanted = env("K40_GPIO_ADAPTER");
    adapter_chip = wanted.empty() ? (chips.empty() ? nullptr : chips[0].get()) : find(wanted);
    refuse = env("K40_GPIO_REFUSE") == "permission";
  }
  // A program that ends with the lines requested (a signal, std::exit) still keeps the pager.
  ~Machine() {
    if (adapter) adapter->hardware.finish();
  }

  Chip* find(const std::string& name) {
    for (auto& c : chips)
      if (c->name == name) return c.get();
    return nullptr;
  }

  // The adapter where `chip` carries it and has been requested from.
  Adapter* on(const Chip& chip) {
    return adapter && &chip == adapter_chip ? adapter.get() : nullptr;
  }
};

Machine& machine() {
  static Machine m;
  return m;
}

Chip* chip_at(const std::string& path) {
  return path.rfind(dev_prefix, 0) == 0 ? machine().find(path.substr(std::strlen(dev_prefix)))
                                        : nullptr;
}

}  // namespace

const std::vector<std::unique_ptr<Chip>>& all() { return machine().chips; }

Chip* open_path(const std::string& path) {
  if (Chip* c = chip_at(path)) {
    if (!machine().refuse) return c;
    errno = EACCES;
    return nullptr;
  }
  struct stat st;
  errno = ::stat(path.c_str(), &st) != 0 ? ENOENT : S_ISCHR(st.st_mode) ? ENODEV : ENOTTY;
  return nullptr;
}

bool is_chip_path(const std::string& path) { return chip_at(path) != nullptr; }

bool used(const Chip& chip, unsigned offset, std::string& consumer) {
  const Line& l = chip.lines[offset];
  consumer = l.requested ? l.consumer : l.held;
  return l.requested || !l.held.empty();
}

int request(Chip& chip, const void* handle, const std::vector<Setting>& settings,
            const std::string& consumer) {
  for (const Setting& s : settings) {
    const Line& l = chip.lines[s.offset];
    if (l.requested) {
      log("misuse: a line requested twice");
      return EBUSY;
    }
    if (!l.held.empty()) return EBUSY;
  }
  const std::string name = consumer.empty() ? "?" : consumer;
  // "request gpiochip0 output 17 27 ... by k40eedi"; a request of mixed lines names each kind.
  std::string entry = "request " + chip.name;
  for (std::size_t k = 0; k < settings.size(); ++k) {
    const Setting& s = settings[k];
    const bool new_kind = k == 0 || s.output != settings[k - 1].output ||
                          (s.bias == Bias::pull_up) != (settings[k - 1].bias == Bias::pull_up);
    if (new_kind && k > 0 && settings[k - 1].bias == Bias::pull_up) entry += " pull-up";
    if (new_kind) entry += s.output ? " output" : " input";
    entry += " " + std::to_string(s.offset);
  }
  if (!settings.empty() && settings.back().bias == Bias::pull_up) entry += " pull-up";
  log(entry + " by " + name);

  Machine& m = machine();
  if (&chip == m.adapter_chip && chip.driver == nullptr) chip.driver = handle;
  if (&chip == m.adapter_chip && !m.adapter) m.adapter = std::make_unique<Adapter>(&chip);
  Adapter* a = m.on(chip);
  for (const Setting& s : settings) {
    Line& l = chip.lines[s.offset];
    l.requested = true;
    l.consumer = name;
    l.output = s.output;
    l.bias = s.bias;
    const std::size_t i = a != nullptr ? a->at(s.offset) : gpio::line_count;
    if (i >= gpio::line_count) continue;
    const adapter::Line& line = *adapter::lines[i];
    if (line.direction == adapter::Direction::in && s.output)
      log(std::string("misuse: the input ") + line.name + " requested as an output");
    if (line.direction == adapter::Direction::out && s.output && !a->first_done[i]) {
      a->first_done[i] = true;
      if ((s.value != 0) != a->rest(i))
        log(std::string("misuse: ") + line.name + " first driven away from its rest");
    }
    if ((&line == &adapter::sda_in || &line == &adapter::decoder_data) && !s.output &&
        s.bias == Bias::as_is)
      log(std::string("misuse: the input ") + line.name + " requested without its pull-up");
  }
  std::vector<unsigned> outputs;
  std::vector<int> values;
  for (const Setting& s : settings)
    if (s.output) {
      outputs.push_back(s.offset);
      values.push_back(s.value);
    }
  if (!outputs.empty()) drive(chip, handle, outputs.data(), values.data(), outputs.size());
  return 0;
}

void drive(Chip& chip, const void* handle, const unsigned* offsets, const int* values,
           std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    Line& l = chip.lines[offsets[k]];
    l.value = values[k] != 0 ? 1 : 0;
    if (chip.driver == handle) chip.driven[offsets[k]] = l.value;
  }
  if (Adapter* a = machine().on(chip)) a->apply();
}

int read(const Chip& chip, unsigned offset) {
  const Line& l = chip.lines[offset];
  if (l.output) return l.value;
  Adapter* a = machine().on(chip);
  const std::size_t i = a != nullptr ? a->at(offset) : gpio::line_count;
  if (i < gpio::line_count && adapter::lines[i]->direction == adapter::Direction::in)
    return a->input(i);
  return l.bias == Bias::pull_down ? 0 : 1;
}

void log_release(const Chip& chip, const std::vector<unsigned>& offsets) {
  std::string entry = "release " + chip.name;
  for (unsigned o : offsets) entry += " " + std::to_string(o);
  log(entry);
}

void release(Chip& chip, unsigned offset) {
  Line& l = chip.lines[offset];
  if (!l.requested) return;
  if (Adapter* a = machine().on(chip); a != nullptr && l.output) {
    const std::size_t i = a->at(offset);
    if (i < gpio::line_count && !a->at_rest(i))
      log(std::string("misuse: ") + adapter::lines[i]->name + " released away from its rest");
  }
  l.requested = false;
  l.consumer.clear();
  l.output = false;
}

void close(Chip& chip, const void* handle) {
  if (chip.driver != handle) return;
  log("close " + chip.name);
  chip.driver = nullptr;
  Machine& m = machine();
  if (Adapter* a = m.on(chip)) {
    a->hardware.finish();
    m.adapter.reset();
  }
}

}  // namespace standin::chips
