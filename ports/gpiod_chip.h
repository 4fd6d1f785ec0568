// The few calls of libgpiod that the GPIO back end (ports/gpio.cpp) makes, over the offsets of one
// chip's lines, the same whether the build has libgpiod 1.6 or 2.x: the configure compiles
// ports/gpiod_v1.cpp or ports/gpiod_v2.cpp, after the version that pkg-config finds. 2.x has no
// chip iterator and no lookup by label; gpiod_v2.cpp gives both as 1.6 does, so that the back end
// finds, lists and refuses the same chips with the same messages on either.
//
// Every call that fails returns false or null and leaves errno as the library (or the kernel)
// left it; the back end's messages are made from it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform::gpiod {

// How a request takes its lines.
enum class Setting {
  output,         // driven, with a first value each
  input_pull_up,  // read, with the chip's pull-up on
  input,          // read, the bias left as it is
};

// Lines of one chip requested together under one consumer name; releases them when it ends,
// which must be before its chip closes.
class LineRequest {
 public:
  LineRequest(const LineRequest&) = delete;
  LineRequest& operator=(const LineRequest&) = delete;
  ~LineRequest();

  // Sets every line of the request, values[k] (0 or 1) on the k-th offset as requested. Nothing
  // is allocated here: it runs at every line change.
  bool set(const int* values);
  // Reads every line of the request into values[k], in the same order.
  bool get(int* values);

  struct Handle;
  explicit LineRequest(std::unique_ptr<Handle> handle);

 private:
  std::unique_ptr<Handle> handle_;
};

class Chip {
 public:
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;
  ~Chip();

  // Opens the chip `descr` names, read as libgpiod 1.6's gpiod_chip_open_lookup reads it: a
  // number (gpiochipN), else a label, else a path under /dev/, else a name in /dev. Null with the
  // errno of the last way tried.
  static std::unique_ptr<Chip> open(const std::string& descr);
  // Every GPIO chip of the system, each opened, in the order of their names; an empty list where
  // there is none. False with errno when the chips cannot be looked at or one cannot be opened.
  static bool open_all(std::vector<std::unique_ptr<Chip>>& chips);

  const std::string& name() const { return name_; }  // gpiochip0
  const std::string& label() const { return label_; }
  unsigned lines() const { return lines_; }

  // The offset of the line called `line`; false with ENOENT where the chip has none.
  bool find_line(const std::string& line, unsigned& offset);
  // Whether the line at `offset` is in use now (by another program, the kernel, or this one),
  // and the consumer's name ("" where it gave none).
  bool line_use(unsigned offset, bool& used, std::string& consumer);
  // Requests the `count` lines at `offsets` as `setting` says, by `consumer`; an output request
  // takes first_values[k] on offsets[k] (0 or 1), so that no line moves when the program takes
  // it. Null with errno (EBUSY: a line is in use).
  std::unique_ptr<LineRequest> request(const unsigned* offsets, std::size_t count, Setting setting,
                                       const int* first_values, const char* consumer);

  struct Handle;
  Chip(std::unique_ptr<Handle> handle, std::string name, std::string label, unsigned lines);

 private:
  std::unique_ptr<Handle> handle_;
  std::string name_, label_;
  unsigned lines_;
};

}  // namespace platform::gpiod
