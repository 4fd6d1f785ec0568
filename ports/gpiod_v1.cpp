// ports/gpiod_chip.h through libgpiod 1.6: lines are objects of their chip, requested in bulks, and
// the chip iterator and gpiod_chip_open_lookup do the finding.
#include <gpiod.h>

#include <cerrno>

#include "ports/gpiod_chip.h"

namespace platform::gpiod {

// Wraps each libgpiod object in a Handle that one unique_ptr owns, so a chip is closed and a
// request released exactly when its Chip or LineRequest goes. A Chip is made from an open
// gpiod_chip, and its request() fills a bulk that the LineRequest then sets and reads as a whole.
// The bulk only points at line objects belonging to the chip, which is why a request must end
// before its chip.
struct Chip::Handle {
  gpiod_chip* chip;
  explicit Handle(gpiod_chip* c) : chip(c) {}
  ~Handle() { gpiod_chip_close(chip); }
};

struct LineRequest::Handle {
  gpiod_line_bulk bulk = GPIOD_LINE_BULK_INITIALIZER;
  ~Handle() {
    if (gpiod_line_bulk_num_lines(&bulk) > 0) gpiod_line_release_bulk(&bulk);
  }
};

namespace {

// Takes over `c`, which must be open and not null. Handle only stores the pointer, so the name and
// label can still be read from it here, and the Chip keeps them as its own strings.
std::unique_ptr<Chip> wrap(gpiod_chip* c) {
  return std::make_unique<Chip>(std::make_unique<Chip::Handle>(c), gpiod_chip_name(c),
                                gpiod_chip_label(c), gpiod_chip_num_lines(c));
}

}  // namespace

LineRequest::LineRequest(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defaulted here and not in the header because unique_ptr needs the complete Handle to delete it.
LineRequest::~LineRequest() = default;

// In 1.6 a set sets every line of the bulk's request, in the order requested.
bool LineRequest::set(const int* values) {
  return gpiod_line_set_value_bulk(&handle_->bulk, values) == 0;
}

bool LineRequest::get(int* values) {
  return gpiod_line_get_value_bulk(&handle_->bulk, values) == 0;
}

Chip::Chip(std::unique_ptr<Handle> handle, std::string name, std::string label, unsigned lines)
    : handle_(std::move(handle)), name_(std::move(name)), label_(std::move(label)), lines_(lines) {}
Chip::~Chip() = default;

std::unique_ptr<Chip> Chip::open(const std::string& descr) {
  gpiod_chip* c = gpiod_chip_open_lookup(descr.c_str());
  return c != nullptr ? wrap(c) : nullptr;
}

bool Chip::open_all(std::vector<std::unique_ptr<Chip>>& chips) {
  chips.clear();
  gpiod_chip_iter* iter = gpiod_chip_iter_new();
  if (iter == nullptr) return false;
  for (gpiod_chip* c = gpiod_chip_iter_next_noclose(iter); c != nullptr;
       c = gpiod_chip_iter_next_noclose(iter))
    chips.push_back(wrap(c));
  // Frees the iterator alone: the chips stay open, now owned by the handles in `chips`, and a
  // closing variant would close one a second time.
  gpiod_chip_iter_free_noclose(iter);
  return true;
}

bool Chip::find_line(const std::string& line, unsigned& offset) {
  gpiod_line* l = gpiod_chip_find_line(handle_->chip, line.c_str());
  if (l == nullptr) return false;
  offset = gpiod_line_offset(l);
  return true;
}

// gpiod_chip_get_line reads the line's info from the kernel afresh each time.
bool Chip::line_use(unsigned offset, bool& used, std::string& consumer) {
  gpiod_line* l = gpiod_chip_get_line(handle_->chip, offset);
  if (l == nullptr) return false;
  used = gpiod_line_is_used(l);
  const char* c = gpiod_line_consumer(l);
  consumer = c != nullptr ? c : "";
  return true;
}

std::unique_ptr<LineRequest> Chip::request(const unsigned* offsets, std::size_t count,
                                           Setting setting, const int* first_values,
                                           const char* consumer) {
  auto h = std::make_unique<LineRequest::Handle>();
  for (std::size_t k = 0; k < count; ++k) {
    gpiod_line* l = gpiod_chip_get_line(handle_->chip, offsets[k]);
    if (l == nullptr) return nullptr;
    gpiod_line_bulk_add(&h->bulk, l);
  }
  int result = -1;
  if (setting == Setting::output) {
    result = gpiod_line_request_bulk_output(&h->bulk, consumer, first_values);
  } else {
    const gpiod_line_request_config config{
        consumer, GPIOD_LINE_REQUEST_DIRECTION_INPUT,
        setting == Setting::input_pull_up ? GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP : 0};
    result = gpiod_line_request_bulk(&h->bulk, &config, nullptr);
  }
  if (result < 0) {
    const int e = errno;
    // With the bulk empty, ~Handle skips its release when `h` goes on return.
    h->bulk = GPIOD_LINE_BULK_INITIALIZER;  // nothing of it is the program's to release
    errno = e;
    return nullptr;
  }
  return std::make_unique<LineRequest>(std::move(h));
}

}  // namespace platform::gpiod
