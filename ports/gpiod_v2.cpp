// ports/gpiod_chip.h through libgpiod 2.x: a request is made of a request config (the consumer), a
// line config and line settings, and its values are set and read by offset. 2.x has neither a
// chip iterator nor an open by label, so the chips are found as libgpiod's own tools find them:
// the gpiochip* entries of /dev that gpiod_is_gpiochip_device takes, each opened to read its
// label.
#include <dirent.h>
#include <gpiod.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ports/gpiod_chip.h"

namespace platform::gpiod {

struct Chip::Handle {
  gpiod_chip* chip;
  explicit Handle(gpiod_chip* c) : chip(c) {}
  ~Handle() { gpiod_chip_close(chip); }
};

struct LineRequest::Handle {
  gpiod_line_request* request = nullptr;
  std::vector<unsigned> offsets;         // as requested
  std::vector<gpiod_line_value> values;  // set's and get's buffer, one per offset
  ~Handle() {
    if (request != nullptr) gpiod_line_request_release(request);
  }
};

namespace {

constexpr char dev[] = "/dev";
constexpr char chip_prefix[] = "gpiochip";

// A libgpiod object freed by its own function when it goes.
template <auto free_function>
struct Free {
  template <typename T>
  void operator()(T* p) const {
    free_function(p);
  }
};
using Settings = std::unique_ptr<gpiod_line_settings, Free<gpiod_line_settings_free>>;
using LineConfig = std::unique_ptr<gpiod_line_config, Free<gpiod_line_config_free>>;
using RequestConfig = std::unique_ptr<gpiod_request_config, Free<gpiod_request_config_free>>;
using ChipInfo = std::unique_ptr<gpiod_chip_info, Free<gpiod_chip_info_free>>;
using LineInfo = std::unique_ptr<gpiod_line_info, Free<gpiod_line_info_free>>;

std::unique_ptr<Chip> wrap(gpiod_chip* c) {
  const ChipInfo info(gpiod_chip_get_info(c));
  if (info == nullptr) {
    const int e = errno;
    gpiod_chip_close(c);
    errno = e;
    return nullptr;
  }
  return std::make_unique<Chip>(std::make_unique<Chip::Handle>(c),
                                gpiod_chip_info_get_name(info.get()),
                                gpiod_chip_info_get_label(info.get()),
                                static_cast<unsigned>(gpiod_chip_info_get_num_lines(info.get())));
}

std::unique_ptr<Chip> open_path(const std::string& path) {
  gpiod_chip* c = gpiod_chip_open(path.c_str());
  return c != nullptr ? wrap(c) : nullptr;
}

// The paths of the GPIO chips in /dev, in the order of their names. A link to a chip is left out,
// so that no chip is found twice.
bool chip_paths(std::vector<std::string>& paths) {
  DIR* d = opendir(dev);
  if (d == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(d);
    if (entry == nullptr) break;
    if (entry->d_type == DT_LNK ||
        std::strncmp(entry->d_name, chip_prefix, std::strlen(chip_prefix)) != 0)
      continue;
    std::string path = std::string(dev) + "/" + entry->d_name;
    if (gpiod_is_gpiochip_device(path.c_str())) paths.push_back(std::move(path));
  }
  const int e = errno;
  closedir(d);
  errno = e;
  if (e != 0) return false;
  std::sort(paths.begin(), paths.end());
  return true;
}

gpiod_line_request* request_lines(gpiod_chip* chip, const unsigned* offsets, std::size_t count,
                                  Setting setting, const int* first_values, const char* consumer) {
  const Settings settings(gpiod_line_settings_new());
  const LineConfig lines(gpiod_line_config_new());
  const RequestConfig config(gpiod_request_config_new());
  if (settings == nullptr || lines == nullptr || config == nullptr) return nullptr;
  const bool output = setting == Setting::output;
  if (gpiod_line_settings_set_direction(
          settings.get(), output ? GPIOD_LINE_DIRECTION_OUTPUT : GPIOD_LINE_DIRECTION_INPUT) < 0)
    return nullptr;
  if (setting == Setting::input_pull_up &&
      gpiod_line_settings_set_bias(settings.get(), GPIOD_LINE_BIAS_PULL_UP) < 0)
    return nullptr;
  // Each line with its own settings (the config keeps a copy), so that each output's first value
  // is tied to its offset.
  for (std::size_t k = 0; k < count; ++k) {
    const gpiod_line_value first =
        output && first_values[k] != 0 ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
    if (output && gpiod_line_settings_set_output_value(settings.get(), first) < 0) return nullptr;
    if (gpiod_line_config_add_line_settings(lines.get(), &offsets[k], 1, settings.get()) < 0)
      return nullptr;
  }
  gpiod_request_config_set_consumer(config.get(), consumer);
  return gpiod_chip_request_lines(chip, config.get(), lines.get());
}

}  // namespace

LineRequest::LineRequest(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
LineRequest::~LineRequest() = default;

bool LineRequest::set(const int* values) {
  Handle& h = *handle_;
  for (std::size_t k = 0; k < h.offsets.size(); ++k)
    h.values[k] = values[k] != 0 ? GPIOD_LINE_VALUE_ACTIVE : GPIOD_LINE_VALUE_INACTIVE;
  return gpiod_line_request_set_values_subset(h.request, h.offsets.size(), h.offsets.data(),
                                              h.values.data()) == 0;
}

bool LineRequest::get(int* values) {
  Handle& h = *handle_;
  if (gpiod_line_request_get_values_subset(h.request, h.offsets.size(), h.offsets.data(),
                                           h.values.data()) < 0)
    return false;
  for (std::size_t k = 0; k < h.offsets.size(); ++k)
    values[k] = h.values[k] == GPIOD_LINE_VALUE_ACTIVE ? 1 : 0;
  return true;
}

Chip::Chip(std::unique_ptr<Handle> handle, std::string name, std::string label, unsigned lines)
    : handle_(std::move(handle)), name_(std::move(name)), label_(std::move(label)), lines_(lines) {}
Chip::~Chip() = default;

// 1.6's order of the ways: a number, a label, a path, a name.
std::unique_ptr<Chip> Chip::open(const std::string& descr) {
  if (!descr.empty() &&
      std::all_of(descr.begin(), descr.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return open_path(std::string(dev) + "/" + chip_prefix +
                     std::to_string(std::strtoul(descr.c_str(), nullptr, 10)));
  {
    std::vector<std::unique_ptr<Chip>> chips;
    if (open_all(chips))
      for (std::unique_ptr<Chip>& c : chips)
        if (c->label() == descr) return std::move(c);
  }
  if (descr.rfind(std::string(dev) + "/", 0) == 0) return open_path(descr);
  return open_path(std::string(dev) + "/" + descr);
}

bool Chip::open_all(std::vector<std::unique_ptr<Chip>>& chips) {
  chips.clear();
  std::vector<std::string> paths;
  if (!chip_paths(paths)) return false;
  for (const std::string& path : paths) {
    std::unique_ptr<Chip> c = open_path(path);
    if (c == nullptr) {
      const int e = errno;
      chips.clear();
      errno = e;
      return false;
    }
    chips.push_back(std::move(c));
  }
  return true;
}

bool Chip::find_line(const std::string& line, unsigned& offset) {
  const int o = gpiod_chip_get_line_offset_from_name(handle_->chip, line.c_str());
  if (o < 0) return false;
  offset = static_cast<unsigned>(o);
  return true;
}

bool Chip::line_use(unsigned offset, bool& used, std::string& consumer) {
  const LineInfo info(gpiod_chip_get_line_info(handle_->chip, offset));
  if (info == nullptr) return false;
  used = gpiod_line_info_is_used(info.get());
  const char* c = gpiod_line_info_get_consumer(info.get());
  consumer = c != nullptr ? c : "";
  return true;
}

std::unique_ptr<LineRequest> Chip::request(const unsigned* offsets, std::size_t count,
                                           Setting setting, const int* first_values,
                                           const char* consumer) {
  gpiod_line_request* r =
      request_lines(handle_->chip, offsets, count, setting, first_values, consumer);
  if (r == nullptr) return nullptr;
  auto h = std::make_unique<LineRequest::Handle>();
  h->request = r;
  h->offsets.assign(offsets, offsets + count);
  h->values.resize(count);
  return std::make_unique<LineRequest>(std::move(h));
}

}  // namespace platform::gpiod
