// A stand-in for libgpiod 1.6 for the tests of the real-port program, written from the library's
// header and manual: GPIO chips whose lines behave as 1.6 and the kernel's character device make
// them behave, with the adapter (wired by the default wiring, or the one in K40_GPIO_WIRING) and
// the simulated pager of sim/ behind the lines of one chip. Loaded in front of the real library
// (LD_PRELOAD), it lets build/k40eedi run its very library calls against the simulated pager, and
// gives the refusals a real chip can give. It is set up by the environment:
//
//   K40_GPIO_CHIPS     the chips, as NAME=LABEL:LINES words ("gpiochip0=pinctrl-bcm2711:58");
//                      the line n of every chip is called GPIOn. Unset: a Raspberry Pi 4's
//                      gpiochip0 (pinctrl-bcm2711, 58 lines) and gpiochip1
//                      (raspberrypi-exp-gpio, 8 lines); empty: none
//   K40_GPIO_ADAPTER   the chip whose lines the adapter is wired to; unset: the first chip; the
//                      name of no chip: no adapter
//   K40_GPIO_HELD      lines that another consumer holds, as CHIP:OFFSET=CONSUMER words
//   K40_GPIO_REFUSE    "permission": no chip can be opened (EACCES), as without the udev rule
//   K40_GPIO_WIRING    the adapter's wiring, a file as k40eedi --wiring takes it
//   K40_STANDIN_PAGER, K40_STANDIN_FAULTS, K40_STANDIN_TRACE, K40_STANDIN_LOG: the simulated
//                      pager and the call log (tests/standin/bench.h). The log has a line for each
//                      request, release and close of the adapter's chip ("request gpiochip0 output
//                      17 27 ... by k40eedi", "release gpiochip0 13", "close gpiochip0")
//                      and a misuse line for what the manual leaves undefined or the kernel
//                      refuses: a bulk operation on lines not requested together (1.6 then uses
//                      the request of the bulk's first line, its lines in their order), lines of
//                      two chips in one bulk, a line requested twice, a value set on an input, an
//                      output whose first value is not its rest, an output released away from its
//                      rest (a released line keeps driving its last level, as a Pi's does), an
//                      adapter input without the pull-up its line needs.
#include <gpiod.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/adapter_lines.h"
#include "ports/gpio_wiring.h"
#include "tests/standin/bench.h"

struct gpiod_line;

namespace {

using standin::env;
using standin::give_up;
using standin::log;

struct Chip;

// Lines requested together: one file descriptor of the kernel's.
struct Request {
  std::vector<gpiod_line*> lines;
  bool output = false;
};

}  // namespace

struct gpiod_line {
  gpiod_chip* chip = nullptr;
  unsigned offset = 0;
  std::string name;
  std::string consumer;  // of the last update
  bool used = false;     // of the last update
  Request* request = nullptr;
  int flags = 0;
  int value = 0;  // the level it drives (an output, or one released after driving)
  bool drives = false;
};

struct gpiod_chip {
  Chip* chip = nullptr;
  std::vector<std::unique_ptr<gpiod_line>> lines;
  std::vector<std::unique_ptr<Request>> requests;
};

struct gpiod_chip_iter {
  std::vector<gpiod_chip*> chips;
  std::size_t next = 0;
  gpiod_chip* last = nullptr;
};

namespace {

struct Chip {
  std::string name, label;
  unsigned lines = 0;
  std::vector<std::string> held;     // by offset: the other consumer, or empty
  std::vector<int> driven;           // by offset: -1 floats (its resistors), else the level
  gpiod_chip* open_by_us = nullptr;  // the handle whose requests drive its lines
};

// The adapter on one chip's lines.
struct Adapter {
  platform::RealClock host;  // the lines change when the program sets them
  standin::Bench bench{host};
  gpio::Wiring wiring = gpio::default_wiring();
  Chip* chip;
  std::vector<bool> first_done = std::vector<bool>(gpio::line_count, false);

  explicit Adapter(Chip* c) : chip(c) {
    if (const std::string path = env("K40_GPIO_WIRING"); !path.empty())
      if (const std::string e = gpio::read_wiring(path, wiring); !e.empty()) give_up(e);
    for (gpio::Wire& w : wiring.wire)
      if (!w.name.empty()) {
        if (w.name.rfind("GPIO", 0) != 0) give_up("K40_GPIO_WIRING: no line " + w.name);
        w.offset = static_cast<unsigned>(std::stoul(w.name.substr(4)));
      }
  }

  // The level on line `index` of adapter::lines: as driven, else at rest as the README's pull
  // resistors hold it.
  bool level(std::size_t index) const {
    const int d = chip->driven[wiring.wire[index].offset];
    if (d >= 0) return d != 0;
    return gpio::output_level(wiring, index, adapter::rest_of(adapter::data_register),
                              adapter::rest_of(adapter::control_register));
  }

  // The adapter's registers follow the lines.
  void apply() {
    std::uint8_t data = 0, control = 0;
    for (std::size_t i = 0; i < gpio::line_count; ++i) {
      const adapter::Line& line = *adapter::lines[i];
      if (line.direction != adapter::Direction::out) continue;
      (line.reg == adapter::control_register ? control : data) |=
          gpio::register_bit(wiring, i, level(i));
    }
    sim::Adapter& a = bench.adapter;
    if (data != a.data) a.out(adapter::data_register, data);
    if (control != a.control) a.out(adapter::control_register, control);
  }

  // The adapter line on `offset`, or line_count.
  std::size_t at(unsigned offset) const {
    for (std::size_t i = 0; i < gpio::line_count; ++i)
      if (wiring.wire[i].offset == offset) return i;
    return gpio::line_count;
  }

  bool at_rest(std::size_t i) const {
    const bool rest = gpio::output_level(wiring, i, adapter::rest_of(adapter::data_register),
                                         adapter::rest_of(adapter::control_register));
    return level(i) == rest;
  }

  // What an input line reads: the pager's level through the wiring.
  int input(std::size_t i) {
    const std::uint8_t status = bench.adapter.status();
    return adapter::level_in(*adapter::lines[i], status) != wiring.wire[i].inverted ? 1 : 0;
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
      c->lines = static_cast<unsigned>(std::stoul(word.substr(colon + 1)));
      c->held.assign(c->lines, "");
      c->driven.assign(c->lines, -1);
      chips.push_back(std::move(c));
    }
    std::istringstream held(env("K40_GPIO_HELD"));
    for (std::string word; held >> word;) {
      const auto colon = word.find(':'), eq = word.find('=');
      Chip* c = colon == std::string::npos ? nullptr : find(word.substr(0, colon));
      if (c == nullptr || eq == std::string::npos)
        give_up("K40_GPIO_HELD: '" + word + "' is not CHIP:OFFSET=CONSUMER of a chip");
      c->held.at(std::stoul(word.substr(colon + 1, eq - colon - 1))) = word.substr(eq + 1);
    }
    const std::string wanted = env("K40_GPIO_ADAPTER");
    adapter_chip = wanted.empty() ? (chips.empty() ? nullptr : chips[0].get()) : find(wanted);
    refuse = env("K40_GPIO_REFUSE") == "permission";
  }
  // A program that ends with the lines requested (a signal, std::exit) still keeps the pager.
  ~Machine() {
    if (adapter) adapter->bench.finish();
  }

  Chip* find(const std::string& name) {
    for (auto& c : chips)
      if (c->name == name) return c.get();
    return nullptr;
  }
};

Machine& machine() {
  static Machine m;
  return m;
}

template <typename T>
T* fail(int error) {
  errno = error;
  return nullptr;
}
int failed(int error) {
  errno = error;
  return -1;
}

gpiod_chip* open_chip(Chip* c) {
  if (machine().refuse) return fail<gpiod_chip>(EACCES);
  auto* h = new gpiod_chip;
  h->chip = c;
  for (unsigned i = 0; i < c->lines; ++i) {
    auto l = std::make_unique<gpiod_line>();
    l->chip = h;
    l->offset = i;
    l->name = "GPIO" + std::to_string(i);
    h->lines.push_back(std::move(l));
  }
  return h;
}

// The kernel's view of the line: used when another consumer or a request holds it.
void update(gpiod_line* l) {
  const Chip& c = *l->chip->chip;
  l->used = l->request != nullptr || !c.held[l->offset].empty();
  l->consumer = l->request != nullptr ? l->consumer : c.held[l->offset];
}

std::string offsets(const Request& r) {
  std::string s;
  for (const gpiod_line* l : r.lines) s += " " + std::to_string(l->offset);
  return s;
}

void release(gpiod_line* l) {
  Request* r = l->request;
  if (r == nullptr) return;
  Machine& m = machine();
  Chip* c = l->chip->chip;
  if (m.adapter && c == m.adapter_chip && r->output) {
    const std::size_t i = m.adapter->at(l->offset);
    if (i < gpio::line_count && !m.adapter->at_rest(i))
      log(std::string("misuse: ") + adapter::lines[i]->name + " released away from its rest");
  }
  r->lines.erase(std::find(r->lines.begin(), r->lines.end(), l));
  l->request = nullptr;
  l->consumer.clear();
  update(l);
}

// 1.6's checks before a bulk operation: one chip, every line requested.
bool usable(gpiod_line_bulk* bulk, const char* call, bool requested) {
  if (bulk == nullptr || bulk->num_lines == 0) {
    log(std::string("misuse: ") + call + " of an empty bulk");
    return failed(EINVAL), false;
  }
  for (unsigned i = 0; i < bulk->num_lines; ++i)
    if (bulk->lines[i]->chip != bulk->lines[0]->chip) {
      log(std::string("misuse: ") + call + " of lines of two chips");
      return failed(EINVAL), false;
    }
  if (requested)
    for (unsigned i = 0; i < bulk->num_lines; ++i)
      if (bulk->lines[i]->request == nullptr) {
        log(std::string("misuse: ") + call + " of a line not requested");
        return failed(EPERM), false;
      }
  return true;
}

// The request that a bulk operation acts on, as 1.6 finds it: the first line's. A bulk that is
// not that request's lines in their order is undefined in the manual.
Request* request_of(gpiod_line_bulk* bulk, const char* call) {
  Request* r = bulk->lines[0]->request;
  bool same = r->lines.size() == bulk->num_lines;
  for (unsigned i = 0; same && i < bulk->num_lines; ++i) same = r->lines[i] == bulk->lines[i];
  if (!same) log(std::string("misuse: ") + call + " of lines not requested together");
  return r;
}

void drive(Request& r, const int* values) {
  Machine& m = machine();
  for (std::size_t k = 0; k < r.lines.size(); ++k) {
    gpiod_line* l = r.lines[k];
    l->value = values != nullptr && values[k] != 0 ? 1 : 0;
    l->drives = true;
    if (l->chip->chip->open_by_us == l->chip) l->chip->chip->driven[l->offset] = l->value;
  }
  if (m.adapter && r.lines[0]->chip->chip == m.adapter_chip) m.adapter->apply();
}

int request(gpiod_line_bulk* bulk, const gpiod_line_request_config* config, const int* values) {
  if (!usable(bulk, "request", false)) return -1;
  gpiod_chip* h = bulk->lines[0]->chip;
  Chip* c = h->chip;
  for (unsigned i = 0; i < bulk->num_lines; ++i) {
    gpiod_line* l = bulk->lines[i];
    if (l->request != nullptr) {
      log("misuse: a line requested twice");
      return failed(EBUSY);
    }
    if (!c->held[l->offset].empty()) return failed(EBUSY);  // the kernel's refusal
  }
  const bool output = config->request_type == GPIOD_LINE_REQUEST_DIRECTION_OUTPUT;
  const bool input = config->request_type == GPIOD_LINE_REQUEST_DIRECTION_INPUT;
  if (!output && !input) {
    log("misuse: a request neither for input nor for output");
    return failed(EINVAL);
  }
  const int bias = config->flags & (GPIOD_LINE_REQUEST_FLAG_BIAS_DISABLE |
                                    GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_DOWN |
                                    GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP);
  if ((bias & (bias - 1)) != 0) return failed(EINVAL);
  auto r = std::make_unique<Request>();
  r->output = output;
  const std::string consumer = config->consumer != nullptr && *config->consumer != '\0'
                                   ? config->consumer
                                   : "?";
  for (unsigned i = 0; i < bulk->num_lines; ++i) {
    gpiod_line* l = bulk->lines[i];
    l->request = r.get();
    l->flags = config->flags;
    l->consumer = consumer;
    r->lines.push_back(l);
    update(l);
  }
  log("request " + c->name + (output ? " output" : " input") + offsets(*r) +
      ((config->flags & GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP) != 0 ? " pull-up" : "") + " by " +
      consumer);
  Machine& m = machine();
  if (c == m.adapter_chip && c->open_by_us == nullptr) c->open_by_us = h;
  if (c == m.adapter_chip && !m.adapter) m.adapter = std::make_unique<Adapter>(c);
  Request& req = *r;
  h->requests.push_back(std::move(r));
  if (m.adapter && c == m.adapter_chip)
    for (std::size_t k = 0; k < req.lines.size(); ++k) {
      const std::size_t i = m.adapter->at(req.lines[k]->offset);
      if (i >= gpio::line_count) continue;
      const adapter::Line& line = *adapter::lines[i];
      if (line.direction == adapter::Direction::in && output)
        log(std::string("misuse: the input ") + line.name + " requested as an output");
      if (line.direction == adapter::Direction::out && output && !m.adapter->first_done[i]) {
        m.adapter->first_done[i] = true;
        const bool rest =
            gpio::output_level(m.adapter->wiring, i, adapter::rest_of(adapter::data_register),
                               adapter::rest_of(adapter::control_register));
        if ((values != nullptr && values[k] != 0) != rest)
          log(std::string("misuse: ") + line.name + " first driven away from its rest");
      }
      if ((&line == &adapter::sda_in || &line == &adapter::decoder_data) && input && bias == 0)
        log(std::string("misuse: the input ") + line.name + " requested without its pull-up");
    }
  if (output) drive(req, values);
  return 0;
}

}  // namespace

extern "C" {

gpiod_chip* gpiod_chip_open(const char* path) {
  const std::string p = path != nullptr ? path : "";
  const std::string name = p.rfind("/dev/", 0) == 0 ? p.substr(5) : "";
  if (Chip* c = machine().find(name)) return open_chip(c);
  struct stat st;
  return fail<gpiod_chip>(::stat(p.c_str(), &st) == 0 ? ENOTTY : ENOENT);
}

gpiod_chip* gpiod_chip_open_by_name(const char* name) {
  return gpiod_chip_open(("/dev/" + std::string(name)).c_str());
}

gpiod_chip* gpiod_chip_open_by_number(unsigned int num) {
  return gpiod_chip_open(("/dev/gpiochip" + std::to_string(num)).c_str());
}

gpiod_chip* gpiod_chip_open_by_label(const char* label) {
  if (machine().refuse) return fail<gpiod_chip>(EACCES);  // the iterator opens every chip
  for (auto& c : machine().chips)
    if (c->label == label) return open_chip(c.get());
  return fail<gpiod_chip>(ENOENT);
}

// As 1.6: a number, else a label, else a path under /dev/ or a name.
gpiod_chip* gpiod_chip_open_lookup(const char* descr) {
  const std::string d = descr;
  if (!d.empty() && std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return gpiod_chip_open_by_number(static_cast<unsigned>(std::stoul(d)));
  if (gpiod_chip* c = gpiod_chip_open_by_label(descr)) return c;
  if (d.rfind("/dev/", 0) == 0) return gpiod_chip_open(descr);
  return gpiod_chip_open_by_name(descr);
}

void gpiod_chip_close(gpiod_chip* chip) {
  if (chip == nullptr) return;
  Chip* c = chip->chip;
  for (auto& l : chip->lines) release(l.get());
  if (c->open_by_us == chip) {
    log("close " + c->name);
    c->open_by_us = nullptr;
    Machine& m = machine();
    if (m.adapter && c == m.adapter_chip) {
      m.adapter->bench.finish();
      m.adapter.reset();
    }
  }
  delete chip;
}

const char* gpiod_chip_name(gpiod_chip* chip) { return chip->chip->name.c_str(); }
const char* gpiod_chip_label(gpiod_chip* chip) { return chip->chip->label.c_str(); }
unsigned int gpiod_chip_num_lines(gpiod_chip* chip) { return chip->chip->lines; }

gpiod_line* gpiod_chip_get_line(gpiod_chip* chip, unsigned int offset) {
  if (offset >= chip->lines.size()) return fail<gpiod_line>(EINVAL);
  gpiod_line* l = chip->lines[offset].get();
  update(l);
  return l;
}

gpiod_line* gpiod_chip_find_line(gpiod_chip* chip, const char* name) {
  for (auto& l : chip->lines)
    if (l->name == name) {
      update(l.get());
      return l.get();
    }
  return fail<gpiod_line>(ENOENT);
}

unsigned int gpiod_line_offset(gpiod_line* line) { return line->offset; }
const char* gpiod_line_name(gpiod_line* line) { return line->name.c_str(); }
const char* gpiod_line_consumer(gpiod_line* line) {
  return line->consumer.empty() ? nullptr : line->consumer.c_str();
}
bool gpiod_line_is_used(gpiod_line* line) { return line->used; }
int gpiod_line_update(gpiod_line* line) {
  update(line);
  return 0;
}

int gpiod_line_request_bulk(gpiod_line_bulk* bulk, const gpiod_line_request_config* config,
                            const int* default_vals) {
  return request(bulk, config, default_vals);
}

int gpiod_line_request_bulk_output(gpiod_line_bulk* bulk, const char* consumer,
                                   const int* default_vals) {
  const gpiod_line_request_config config{consumer, GPIOD_LINE_REQUEST_DIRECTION_OUTPUT, 0};
  return request(bulk, &config, default_vals);
}

int gpiod_line_request_bulk_input(gpiod_line_bulk* bulk, const char* consumer) {
  const gpiod_line_request_config config{consumer, GPIOD_LINE_REQUEST_DIRECTION_INPUT, 0};
  return request(bulk, &config, nullptr);
}

void gpiod_line_release_bulk(gpiod_line_bulk* bulk) {
  if (bulk == nullptr || bulk->num_lines == 0) return;
  std::string s;
  for (unsigned i = 0; i < bulk->num_lines; ++i) s += " " + std::to_string(bulk->lines[i]->offset);
  log("release " + bulk->lines[0]->chip->chip->name + s);
  for (unsigned i = 0; i < bulk->num_lines; ++i) release(bulk->lines[i]);
}

// As 1.6 with the kernel: the values go to the first line's request in its order, every line of
// it set (those the bulk lacks to 0).
int gpiod_line_set_value_bulk(gpiod_line_bulk* bulk, const int* values) {
  if (!usable(bulk, "set_value_bulk", true)) return -1;
  Request* r = request_of(bulk, "set_value_bulk");
  if (!r->output) {
    log("misuse: set_value_bulk of an input");
    return failed(EPERM);
  }
  std::vector<int> all(r->lines.size(), 0);
  for (unsigned k = 0; k < bulk->num_lines && k < all.size(); ++k)
    all[k] = values != nullptr ? values[k] : 0;
  drive(*r, all.data());
  return 0;
}

int gpiod_line_get_value_bulk(gpiod_line_bulk* bulk, int* values) {
  if (!usable(bulk, "get_value_bulk", true)) return -1;
  Request* r = request_of(bulk, "get_value_bulk");
  Machine& m = machine();
  for (unsigned k = 0; k < bulk->num_lines; ++k) {
    if (k >= r->lines.size()) {
      values[k] = 0;
      continue;
    }
    const gpiod_line* l = r->lines[k];
    const std::size_t i = m.adapter && l->chip->chip == m.adapter_chip
                              ? m.adapter->at(l->offset)
                              : gpio::line_count;
    if (r->output)
      values[k] = l->value;
    else if (i < gpio::line_count && adapter::lines[i]->direction == adapter::Direction::in)
      values[k] = m.adapter->input(i);
    else
      values[k] = (l->flags & GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_DOWN) != 0 ? 0 : 1;
  }
  return 0;
}

gpiod_chip_iter* gpiod_chip_iter_new(void) {
  if (machine().refuse) return fail<gpiod_chip_iter>(EACCES);
  auto* it = new gpiod_chip_iter;
  for (auto& c : machine().chips) it->chips.push_back(open_chip(c.get()));
  return it;
}

gpiod_chip* gpiod_chip_iter_next_noclose(gpiod_chip_iter* iter) {
  iter->last = iter->next < iter->chips.size() ? iter->chips[iter->next++] : nullptr;
  return iter->last;
}

gpiod_chip* gpiod_chip_iter_next(gpiod_chip_iter* iter) {
  if (iter->last != nullptr) gpiod_chip_close(iter->last);
  return gpiod_chip_iter_next_noclose(iter);
}

void gpiod_chip_iter_free_noclose(gpiod_chip_iter* iter) {
  for (std::size_t i = iter->next; i < iter->chips.size(); ++i) gpiod_chip_close(iter->chips[i]);
  delete iter;
}

void gpiod_chip_iter_free(gpiod_chip_iter* iter) {
  if (iter->last != nullptr) gpiod_chip_close(iter->last);
  gpiod_chip_iter_free_noclose(iter);
}

}  // extern "C"
