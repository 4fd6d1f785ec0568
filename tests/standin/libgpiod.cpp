// A stand-in for libgpiod 1.6 for the tests of the real-port program, written from the library's
// header and manual: the chips of tests/standin/gpio_chips.h (set up by the environment there),
// their lines as 1.6's objects of their chip, requested in bulks. Loaded in front of the real
// library (LD_PRELOAD), it lets build/k40eedi run its very library calls against the simulated
// pager, and gives the refusals a real chip can give. Besides the kernel's and the adapter's, it
// logs as a misuse what 1.6's manual leaves undefined: a bulk operation on lines not requested
// together (1.6 then uses the request of the bulk's first line, its lines in their order), lines
// of two chips in one bulk, a value set on an input, a request neither for input nor for output.
#include <gpiod.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/standin/hardware.h"
#include "tests/standin/gpio_chips.h"

struct gpiod_line;

namespace {

using standin::log;
namespace chips = standin::chips;
using chips::fail;
using chips::failed;

// Lines requested together: one file descriptor of the kernel's.
struct Request {
  std::vector<gpiod_line*> lines;
  bool output = false;
};

}  // namespace

struct gpiod_line {
  gpiod_chip* chip = nullptr;
  unsigned offset = 0;
  std::string consumer;  // of the last update
  bool used = false;     // of the last update
  Request* request = nullptr;
  int flags = 0;
};

struct gpiod_chip {
  chips::Chip* chip = nullptr;
  std::vector<std::unique_ptr<gpiod_line>> lines;
  std::vector<std::unique_ptr<Request>> requests;
};

struct gpiod_chip_iter {
  std::vector<gpiod_chip*> chips;
  std::size_t next = 0;
  gpiod_chip* last = nullptr;
};

namespace {

gpiod_chip* open_chip(chips::Chip* c) {
  auto* h = new gpiod_chip;
  h->chip = c;
  for (unsigned i = 0; i < c->lines.size(); ++i) {
    auto l = std::make_unique<gpiod_line>();
    l->chip = h;
    l->offset = i;
    h->lines.push_back(std::move(l));
  }
  return h;
}

// The kernel's view of the line, as 1.6 keeps it in the line's object until the next update.
void update(gpiod_line* l) { l->used = chips::used(*l->chip->chip, l->offset, l->consumer); }

void release(gpiod_line* l) {
  Request* r = l->request;
  if (r == nullptr) return;
  chips::release(*l->chip->chip, l->offset);
  r->lines.erase(std::find(r->lines.begin(), r->lines.end(), l));
  l->request = nullptr;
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

chips::Bias bias_of(int flags) {
  if ((flags & GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP) != 0) return chips::Bias::pull_up;
  if ((flags & GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_DOWN) != 0) return chips::Bias::pull_down;
  if ((flags & GPIOD_LINE_REQUEST_FLAG_BIAS_DISABLE) != 0) return chips::Bias::disabled;
  return chips::Bias::as_is;
}

int request(gpiod_line_bulk* bulk, const gpiod_line_request_config* config, const int* values) {
  if (!usable(bulk, "request", false)) return -1;
  gpiod_chip* h = bulk->lines[0]->chip;
  for (unsigned i = 0; i < bulk->num_lines; ++i)
    if (bulk->lines[i]->request != nullptr) {  // 1.6's own check, before the kernel's
      log("misuse: a line requested twice");
      return failed(EBUSY);
    }
  const bool output = config->request_type == GPIOD_LINE_REQUEST_DIRECTION_OUTPUT;
  const bool input = config->request_type == GPIOD_LINE_REQUEST_DIRECTION_INPUT;
  const int bias = config->flags & (GPIOD_LINE_REQUEST_FLAG_BIAS_DISABLE |
                                    GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_DOWN |
                                    GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP);
  std::vector<chips::Setting> settings;
  for (unsigned k = 0; k < bulk->num_lines; ++k)
    settings.push_back({bulk->lines[k]->offset, output, bias_of(config->flags),
                        output && values != nullptr && values[k] != 0 ? 1 : 0});
  // The kernel's refusal of a held line comes before 1.6 looks at the request's kind.
  for (const chips::Setting& s : settings)
    if (!h->chip->lines[s.offset].held.empty()) return failed(EBUSY);
  if (!output && !input) {
    log("misuse: a request neither for input nor for output");
    return failed(EINVAL);
  }
  if ((bias & (bias - 1)) != 0) return failed(EINVAL);
  if (const int e = chips::request(*h->chip, h, settings,
                                   config->consumer != nullptr ? config->consumer : "");
      e != 0)
    return failed(e);
  auto r = std::make_unique<Request>();
  r->output = output;
  for (unsigned i = 0; i < bulk->num_lines; ++i) {
    gpiod_line* l = bulk->lines[i];
    l->request = r.get();
    l->flags = config->flags;
    r->lines.push_back(l);
    update(l);
  }
  h->requests.push_back(std::move(r));
  return 0;
}

}  // namespace

extern "C" {

gpiod_chip* gpiod_chip_open(const char* path) {
  chips::Chip* c = chips::open_path(path != nullptr ? path : "");
  return c != nullptr ? open_chip(c) : nullptr;
}

gpiod_chip* gpiod_chip_open_by_name(const char* name) {
  return gpiod_chip_open(("/dev/" + std::string(name)).c_str());
}

gpiod_chip* gpiod_chip_open_by_number(unsigned int num) {
  return gpiod_chip_open(("/dev/gpiochip" + std::to_string(num)).c_str());
}

// As 1.6: through the iterator, which opens every chip.
gpiod_chip* gpiod_chip_open_by_label(const char* label) {
  gpiod_chip_iter* iter = gpiod_chip_iter_new();
  if (iter == nullptr) return nullptr;
  gpiod_chip* found = nullptr;
  for (gpiod_chip* c = gpiod_chip_iter_next_noclose(iter); c != nullptr;
       c = gpiod_chip_iter_next_noclose(iter)) {
    if (found == nullptr && c->chip->label == label)
      found = c;
    else
      gpiod_chip_close(c);
  }
  gpiod_chip_iter_free_noclose(iter);
  return found != nullptr ? found : fail<gpiod_chip>(ENOENT);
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
  for (auto& l : chip->lines) release(l.get());
  chips::close(*chip->chip, chip);
  delete chip;
}

const char* gpiod_chip_name(gpiod_chip* chip) { return chip->chip->name.c_str(); }
const char* gpiod_chip_label(gpiod_chip* chip) { return chip->chip->label.c_str(); }
unsigned int gpiod_chip_num_lines(gpiod_chip* chip) {
  return static_cast<unsigned>(chip->chip->lines.size());
}

gpiod_line* gpiod_chip_get_line(gpiod_chip* chip, unsigned int offset) {
  if (offset >= chip->lines.size()) return fail<gpiod_line>(EINVAL);
  gpiod_line* l = chip->lines[offset].get();
  update(l);
  return l;
}

gpiod_line* gpiod_chip_find_line(gpiod_chip* chip, const char* name) {
  for (auto& l : chip->lines)
    if (chip->chip->lines[l->offset].name == name) {
      update(l.get());
      return l.get();
    }
  return fail<gpiod_line>(ENOENT);
}

unsigned int gpiod_line_offset(gpiod_line* line) { return line->offset; }
const char* gpiod_line_name(gpiod_line* line) {
  return line->chip->chip->lines[line->offset].name.c_str();
}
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
  std::vector<unsigned> offsets;
  for (unsigned i = 0; i < bulk->num_lines; ++i) offsets.push_back(bulk->lines[i]->offset);
  chips::log_release(*bulk->lines[0]->chip->chip, offsets);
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
  std::vector<unsigned> offsets;
  std::vector<int> all(r->lines.size(), 0);
  for (std::size_t k = 0; k < r->lines.size(); ++k) {
    offsets.push_back(r->lines[k]->offset);
    if (k < bulk->num_lines && values != nullptr) all[k] = values[k];
  }
  gpiod_chip* h = r->lines[0]->chip;
  chips::drive(*h->chip, h, offsets.data(), all.data(), offsets.size());
  return 0;
}

int gpiod_line_get_value_bulk(gpiod_line_bulk* bulk, int* values) {
  if (!usable(bulk, "get_value_bulk", true)) return -1;
  Request* r = request_of(bulk, "get_value_bulk");
  for (unsigned k = 0; k < bulk->num_lines; ++k)
    values[k] =
        k < r->lines.size() ? chips::read(*r->lines[k]->chip->chip, r->lines[k]->offset) : 0;
  return 0;
}

gpiod_chip_iter* gpiod_chip_iter_new(void) {
  auto* it = new gpiod_chip_iter;
  for (const auto& c : chips::all()) {
    gpiod_chip* h = gpiod_chip_open(("/dev/" + c->name).c_str());
    if (h == nullptr) {
      const int e = errno;
      for (gpiod_chip* o : it->chips) gpiod_chip_close(o);
      delete it;
      return fail<gpiod_chip_iter>(e);
    }
    it->chips.push_back(h);
  }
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
