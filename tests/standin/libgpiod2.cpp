// A stand-in for libgpiod 2.x for the tests of the real-port program, written from the library's
// header: the chips of tests/standin/gpio_chips.h (set up by the environment there) behind 2.x's
// objects. A chip is opened by its path; chip and line info are snapshots; a request is made of a
// request config (the consumer), a line config and line settings, and its values are set and
// read by offset. 2.x has no chip iterator, so a program finds the chips by listing /dev: the
// stand-in also answers that listing (opendir, readdir and closedir of /dev, with the chips'
// device files and two others) and gpiod_is_gpiochip_device; every other folder is listed by the
// C library. Loaded in front of the real library (LD_PRELOAD), it lets build/k40eedi run its very
// library calls against the simulated pager. Besides the kernel's and the adapter's, it logs as a
// misuse what the kernel refuses or the header leaves undefined: a value set or read at an offset
// that is not in the request (EINVAL), a value set on an input (EPERM), a request of a line config
// without lines (EINVAL), a value that is neither active nor inactive.
#include <dirent.h>
#include <dlfcn.h>
#include <gpiod.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/standin/hardware.h"
#include "tests/standin/gpio_chips.h"

namespace {

using standin::log;
namespace chips = standin::chips;
using chips::fail;
using chips::failed;

// The kernel's limit of lines in one request.
constexpr std::size_t lines_max = 64;

}  // namespace

struct gpiod_chip {
  chips::Chip* chip = nullptr;
  std::string path;
};

struct gpiod_chip_info {
  std::string name, label;
  std::size_t lines = 0;
};

struct gpiod_line_info {
  unsigned offset = 0;
  std::string name, consumer;
  bool used = false;
  gpiod_line_direction direction = GPIOD_LINE_DIRECTION_INPUT;
  gpiod_line_bias bias = GPIOD_LINE_BIAS_UNKNOWN;
  bool active_low = false;
};

// The defaults of 2.x's line settings.
struct gpiod_line_settings {
  gpiod_line_direction direction = GPIOD_LINE_DIRECTION_AS_IS;
  gpiod_line_edge edge = GPIOD_LINE_EDGE_NONE;
  gpiod_line_bias bias = GPIOD_LINE_BIAS_AS_IS;
  gpiod_line_drive drive = GPIOD_LINE_DRIVE_PUSH_PULL;
  bool active_low = false;
  unsigned long debounce_us = 0;
  gpiod_line_clock clock = GPIOD_LINE_CLOCK_MONOTONIC;
  gpiod_line_value value = GPIOD_LINE_VALUE_INACTIVE;
};

struct gpiod_line_config {
  std::vector<std::pair<unsigned, gpiod_line_settings>> lines;  // in the order added
  std::vector<gpiod_line_value> output_values;                  // over the first lines' values
};

struct gpiod_request_config {
  std::string consumer;
  std::size_t event_buffer_size = 0;
};

struct gpiod_line_request {
  chips::Chip* chip = nullptr;
  const void* handle = nullptr;  // the open chip it was made on, which may be closed since
  std::vector<unsigned> offsets;
  std::vector<bool> active_low;
};

namespace {

bool valid(gpiod_line_value v) {
  return v == GPIOD_LINE_VALUE_ACTIVE || v == GPIOD_LINE_VALUE_INACTIVE;
}

chips::Bias bias_of(gpiod_line_bias b) {
  switch (b) {
    case GPIOD_LINE_BIAS_PULL_UP: return chips::Bias::pull_up;
    case GPIOD_LINE_BIAS_PULL_DOWN: return chips::Bias::pull_down;
    case GPIOD_LINE_BIAS_DISABLED: return chips::Bias::disabled;
    default: return chips::Bias::as_is;
  }
}

gpiod_line_bias bias_of(chips::Bias b) {
  switch (b) {
    case chips::Bias::pull_up: return GPIOD_LINE_BIAS_PULL_UP;
    case chips::Bias::pull_down: return GPIOD_LINE_BIAS_PULL_DOWN;
    case chips::Bias::disabled: return GPIOD_LINE_BIAS_DISABLED;
    default: return GPIOD_LINE_BIAS_UNKNOWN;
  }
}

// The index of `offset` in the request, or its number of lines with a misuse and EINVAL.
std::size_t index_of(const gpiod_line_request* r, unsigned offset, const char* call) {
  const auto at = std::find(r->offsets.begin(), r->offsets.end(), offset);
  if (at == r->offsets.end()) {
    log(std::string("misuse: ") + call + " of the offset " + std::to_string(offset) +
        ", which is not in the request");
    errno = EINVAL;
    return r->offsets.size();
  }
  return static_cast<std::size_t>(at - r->offsets.begin());
}

// As 2.x: every offset is checked before anything is set, and the set is one ioctl.
int set_values(gpiod_line_request* r, std::size_t count, const unsigned* offsets,
               const gpiod_line_value* values, const char* call) {
  std::vector<int> levels(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = index_of(r, offsets[k], call);
    if (i == r->offsets.size()) return -1;
    if (!r->chip->lines[offsets[k]].output) {
      log(std::string("misuse: ") + call + " of the input " + std::to_string(offsets[k]));
      return failed(EPERM);
    }
    if (!valid(values[k])) log(std::string("misuse: ") + call + " of a value neither 0 nor 1");
    levels[k] = (values[k] != GPIOD_LINE_VALUE_INACTIVE) != r->active_low[i] ? 1 : 0;
  }
  chips::drive(*r->chip, r->handle, offsets, levels.data(), count);
  return 0;
}

int get_values(gpiod_line_request* r, std::size_t count, const unsigned* offsets,
               gpiod_line_value* values, const char* call) {
  std::vector<std::size_t> at(count);
  for (std::size_t k = 0; k < count; ++k)
    if (at[k] = index_of(r, offsets[k], call); at[k] == r->offsets.size()) return -1;
  for (std::size_t k = 0; k < count; ++k) {
    const bool level = chips::read(*r->chip, offsets[k]) != 0;
    values[k] = level != r->active_low[at[k]] ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
  }
  return 0;
}

// The listing of /dev: the chips' device files, and two that are no GPIO chip.
struct Listing {
  std::vector<std::pair<std::string, unsigned char>> entries;
  std::size_t next = 0;
  dirent entry{};
  dirent64 entry64{};
};

std::vector<Listing*>& listings() {
  static std::vector<Listing*> open;
  return open;
}

Listing* ours(DIR* d) {
  auto* l = reinterpret_cast<Listing*>(d);
  const std::vector<Listing*>& open = listings();
  return std::find(open.begin(), open.end(), l) != open.end() ? l : nullptr;
}

// The next entry of a listing of ours into `e`, or false at its end.
template <typename Entry>
bool next_entry(Listing& l, Entry& e) {
  if (l.next >= l.entries.size()) return false;
  const auto& [name, type] = l.entries[l.next++];
  e = Entry{};
  e.d_ino = l.next;
  e.d_type = type;
  e.d_reclen = sizeof(Entry);
  std::strncpy(e.d_name, name.c_str(), sizeof(e.d_name) - 1);
  return true;
}

template <typename Function>
Function next_in_libc(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// The chips.

gpiod_chip* gpiod_chip_open(const char* path) {
  if (path == nullptr) return fail<gpiod_chip>(EINVAL);
  chips::Chip* c = chips::open_path(path);
  return c != nullptr ? new gpiod_chip{c, path} : nullptr;
}

void gpiod_chip_close(gpiod_chip* chip) {
  if (chip == nullptr) return;
  chips::close(*chip->chip, chip);
  delete chip;
}

gpiod_chip_info* gpiod_chip_get_info(gpiod_chip* chip) {
  return new gpiod_chip_info{chip->chip->name, chip->chip->label, chip->chip->lines.size()};
}

const char* gpiod_chip_get_path(gpiod_chip* chip) { return chip->path.c_str(); }

gpiod_line_info* gpiod_chip_get_line_info(gpiod_chip* chip, unsigned int offset) {
  const chips::Chip& c = *chip->chip;
  if (offset >= c.lines.size()) return fail<gpiod_line_info>(EINVAL);
  const chips::Line& l = c.lines[offset];
  auto* info = new gpiod_line_info;
  info->offset = offset;
  info->name = l.name;
  info->used = chips::used(c, offset, info->consumer);
  info->direction =
      l.requested && l.output ? GPIOD_LINE_DIRECTION_OUTPUT : GPIOD_LINE_DIRECTION_INPUT;
  info->bias = l.requested ? bias_of(l.bias) : GPIOD_LINE_BIAS_UNKNOWN;
  return info;
}

int gpiod_chip_get_line_offset_from_name(gpiod_chip* chip, const char* name) {
  const std::vector<chips::Line>& lines = chip->chip->lines;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (name != nullptr && lines[i].name == name) return static_cast<int>(i);
  return failed(ENOENT);
}

gpiod_line_request* gpiod_chip_request_lines(gpiod_chip* chip, gpiod_request_config* req_cfg,
                                             gpiod_line_config* line_cfg) {
  if (line_cfg == nullptr || line_cfg->lines.empty()) {
    log("misuse: a request of a line config without lines");
    return fail<gpiod_line_request>(EINVAL);
  }
  chips::Chip& c = *chip->chip;
  std::vector<chips::Setting> settings;
  auto* r = new gpiod_line_request{&c, chip, {}, {}};
  for (std::size_t k = 0; k < line_cfg->lines.size(); ++k) {
    const auto& [offset, s] = line_cfg->lines[k];
    if (offset >= c.lines.size()) {
      delete r;
      return fail<gpiod_line_request>(EINVAL);
    }
    const gpiod_line_value value =
        k < line_cfg->output_values.size() ? line_cfg->output_values[k] : s.value;
    const bool output = s.direction == GPIOD_LINE_DIRECTION_OUTPUT;
    settings.push_back({offset, output, bias_of(s.bias),
                        output && (value == GPIOD_LINE_VALUE_ACTIVE) != s.active_low ? 1 : 0});
    r->offsets.push_back(offset);
    r->active_low.push_back(s.active_low);
  }
  if (const int e = chips::request(c, chip, settings, req_cfg != nullptr ? req_cfg->consumer : "");
      e != 0) {
    delete r;
    return fail<gpiod_line_request>(e);
  }
  return r;
}

void gpiod_chip_info_free(gpiod_chip_info* info) { delete info; }
const char* gpiod_chip_info_get_name(gpiod_chip_info* info) { return info->name.c_str(); }
const char* gpiod_chip_info_get_label(gpiod_chip_info* info) { return info->label.c_str(); }
size_t gpiod_chip_info_get_num_lines(gpiod_chip_info* info) { return info->lines; }

// Line info.

void gpiod_line_info_free(gpiod_line_info* info) { delete info; }
unsigned int gpiod_line_info_get_offset(gpiod_line_info* info) { return info->offset; }
const char* gpiod_line_info_get_name(gpiod_line_info* info) { return info->name.c_str(); }
bool gpiod_line_info_is_used(gpiod_line_info* info) { return info->used; }
const char* gpiod_line_info_get_consumer(gpiod_line_info* info) {
  return info->consumer.empty() ? nullptr : info->consumer.c_str();
}
gpiod_line_direction gpiod_line_info_get_direction(gpiod_line_info* info) {
  return info->direction;
}
gpiod_line_bias gpiod_line_info_get_bias(gpiod_line_info* info) { return info->bias; }
bool gpiod_line_info_is_active_low(gpiod_line_info* info) { return info->active_low; }

// Line settings: a mutator refuses a value out of range with EINVAL and keeps the old one.

gpiod_line_settings* gpiod_line_settings_new(void) { return new gpiod_line_settings; }
void gpiod_line_settings_free(gpiod_line_settings* settings) { delete settings; }
void gpiod_line_settings_reset(gpiod_line_settings* settings) { *settings = {}; }
gpiod_line_settings* gpiod_line_settings_copy(gpiod_line_settings* settings) {
  return new gpiod_line_settings(*settings);
}

int gpiod_line_settings_set_direction(gpiod_line_settings* settings,
                                      gpiod_line_direction direction) {
  if (direction < GPIOD_LINE_DIRECTION_AS_IS || direction > GPIOD_LINE_DIRECTION_OUTPUT)
    return failed(EINVAL);
  settings->direction = direction;
  return 0;
}
gpiod_line_direction gpiod_line_settings_get_direction(gpiod_line_settings* settings) {
  return settings->direction;
}

int gpiod_line_settings_set_bias(gpiod_line_settings* settings, gpiod_line_bias bias) {
  // UNKNOWN is what line info reports, not a setting.
  if (bias < GPIOD_LINE_BIAS_AS_IS || bias > GPIOD_LINE_BIAS_PULL_DOWN ||
      bias == GPIOD_LINE_BIAS_UNKNOWN)
    return failed(EINVAL);
  settings->bias = bias;
  return 0;
}
gpiod_line_bias gpiod_line_settings_get_bias(gpiod_line_settings* settings) {
  return settings->bias;
}

void gpiod_line_settings_set_active_low(gpiod_line_settings* settings, bool active_low) {
  settings->active_low = active_low;
}
bool gpiod_line_settings_get_active_low(gpiod_line_settings* settings) {
  return settings->active_low;
}

int gpiod_line_settings_set_output_value(gpiod_line_settings* settings, gpiod_line_value value) {
  if (!valid(value)) return failed(EINVAL);
  settings->value = value;
  return 0;
}
gpiod_line_value gpiod_line_settings_get_output_value(gpiod_line_settings* settings) {
  return settings->value;
}

// Line config: the offsets in the order added; an offset added again takes the new settings.

gpiod_line_config* gpiod_line_config_new(void) { return new gpiod_line_config; }
void gpiod_line_config_free(gpiod_line_config* config) { delete config; }
void gpiod_line_config_reset(gpiod_line_config* config) { *config = {}; }

int gpiod_line_config_add_line_settings(gpiod_line_config* config, const unsigned int* offsets,
                                        size_t num_offsets, gpiod_line_settings* settings) {
  if (offsets == nullptr || num_offsets == 0) return failed(EINVAL);
  const gpiod_line_settings s = settings != nullptr ? *settings : gpiod_line_settings{};
  for (std::size_t k = 0; k < num_offsets; ++k) {
    auto at = std::find_if(config->lines.begin(), config->lines.end(),
                           [&](const auto& line) { return line.first == offsets[k]; });
    if (at != config->lines.end()) {
      at->second = s;
      continue;
    }
    if (config->lines.size() == lines_max) return failed(E2BIG);
    config->lines.emplace_back(offsets[k], s);
  }
  return 0;
}

gpiod_line_settings* gpiod_line_config_get_line_settings(gpiod_line_config* config,
                                                         unsigned int offset) {
  for (const auto& [o, s] : config->lines)
    if (o == offset) return new gpiod_line_settings(s);
  return fail<gpiod_line_settings>(ENOENT);
}

int gpiod_line_config_set_output_values(gpiod_line_config* config, const gpiod_line_value* values,
                                        size_t num_values) {
  if (num_values > lines_max) return failed(EINVAL);
  for (std::size_t k = 0; k < num_values; ++k)
    if (!valid(values[k])) return failed(EINVAL);
  config->output_values.assign(values, values + num_values);
  return 0;
}

size_t gpiod_line_config_get_num_configured_offsets(gpiod_line_config* config) {
  return config->lines.size();
}

size_t gpiod_line_config_get_configured_offsets(gpiod_line_config* config, unsigned int* offsets,
                                                size_t max_offsets) {
  const std::size_t n = std::min(max_offsets, config->lines.size());
  for (std::size_t k = 0; k < n; ++k) offsets[k] = config->lines[k].first;
  return n;
}

// Request config.

gpiod_request_config* gpiod_request_config_new(void) { return new gpiod_request_config; }
void gpiod_request_config_free(gpiod_request_config* config) { delete config; }
void gpiod_request_config_set_consumer(gpiod_request_config* config, const char* consumer) {
  config->consumer = consumer != nullptr ? consumer : "";
}
const char* gpiod_request_config_get_consumer(gpiod_request_config* config) {
  return config->consumer.empty() ? nullptr : config->consumer.c_str();
}
void gpiod_request_config_set_event_buffer_size(gpiod_request_config* config, size_t size) {
  config->event_buffer_size = size;
}
size_t gpiod_request_config_get_event_buffer_size(gpiod_request_config* config) {
  return config->event_buffer_size;
}

// Line requests: values by offset.

void gpiod_line_request_release(gpiod_line_request* request) {
  if (request == nullptr) return;
  chips::log_release(*request->chip, request->offsets);
  for (unsigned o : request->offsets) chips::release(*request->chip, o);
  delete request;
}

const char* gpiod_line_request_get_chip_name(gpiod_line_request* request) {
  return request->chip->name.c_str();
}

size_t gpiod_line_request_get_num_requested_lines(gpiod_line_request* request) {
  return request->offsets.size();
}

size_t gpiod_line_request_get_requested_offsets(gpiod_line_request* request, unsigned int* offsets,
                                                size_t max_offsets) {
  const std::size_t n = std::min(max_offsets, request->offsets.size());
  std::copy_n(request->offsets.begin(), n, offsets);
  return n;
}

gpiod_line_value gpiod_line_request_get_value(gpiod_line_request* request, unsigned int offset) {
  gpiod_line_value v = GPIOD_LINE_VALUE_ERROR;
  return get_values(request, 1, &offset, &v, "get_value") == 0 ? v : GPIOD_LINE_VALUE_ERROR;
}

int gpiod_line_request_get_values_subset(gpiod_line_request* request, size_t num_values,
                                         const unsigned int* offsets, gpiod_line_value* values) {
  return get_values(request, num_values, offsets, values, "get_values_subset");
}

int gpiod_line_request_get_values(gpiod_line_request* request, gpiod_line_value* values) {
  return get_values(request, request->offsets.size(), request->offsets.data(), values,
                    "get_values");
}

int gpiod_line_request_set_value(gpiod_line_request* request, unsigned int offset,
                                 gpiod_line_value value) {
  return set_values(request, 1, &offset, &value, "set_value");
}

int gpiod_line_request_set_values_subset(gpiod_line_request* request, size_t num_values,
                                         const unsigned int* offsets,
                                         const gpiod_line_value* values) {
  return set_values(request, num_values, offsets, values, "set_values_subset");
}

int gpiod_line_request_set_values(gpiod_line_request* request, const gpiod_line_value* values) {
  return set_values(request, request->offsets.size(), request->offsets.data(), values,
                    "set_values");
}

// The chips' device files, as a listing of /dev finds them.

bool gpiod_is_gpiochip_device(const char* path) {
  return path != nullptr && chips::is_chip_path(path);
}

const char* gpiod_api_version(void) { return "2.1.3 (stand-in)"; }

DIR* opendir(const char* name) {
  if (std::strcmp(name, "/dev") != 0 && std::strcmp(name, "/dev/") != 0) {
    static const auto next = next_in_libc<DIR* (*)(const char*)>("opendir");
    return next(name);
  }
  auto* l = new Listing;
  l->entries = {{".", DT_DIR}, {"..", DT_DIR}, {"null", DT_CHR}, {"gpiomem", DT_CHR}};
  for (const auto& c : chips::all()) l->entries.emplace_back(c->name, DT_CHR);
  listings().push_back(l);
  return reinterpret_cast<DIR*>(l);
}

dirent* readdir(DIR* dir) {
  if (Listing* l = ours(dir)) return next_entry(*l, l->entry) ? &l->entry : nullptr;
  static const auto next = next_in_libc<dirent* (*)(DIR*)>("readdir");
  return next(dir);
}

dirent64* readdir64(DIR* dir) {
  if (Listing* l = ours(dir)) return next_entry(*l, l->entry64) ? &l->entry64 : nullptr;
  static const auto next = next_in_libc<dirent64* (*)(DIR*)>("readdir64");
  return next(dir);
}

int closedir(DIR* dir) {
  if (Listing* l = ours(dir)) {
    std::vector<Listing*>& open = listings();
    open.erase(std::find(open.begin(), open.end(), l));
    delete l;
    return 0;
  }
  static const auto next = next_in_libc<int (*)(DIR*)>("closedir");
  return next(dir);
}

}  // extern "C"
