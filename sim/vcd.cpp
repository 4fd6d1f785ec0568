/*
 * Writes the adapter's line levels as VCD text. The constructor writes the header, begin() a full
 * dump of the levels, sample() just the differences, and close() the end time before it commits
 * the file. levels() packs the lines into one word, a bit per entry of the signal table, so an XOR
 * of two words gives the changes. A null file_ marks a closed trace, on which begin() and sample()
 * do nothing.
 */
#include "sim/vcd.h"

#include <stdexcept>

namespace sim {

namespace {

// A channel of the trace: the level of one line's pin.
struct Signal {
  const char* name;
  // The code that stands for the signal in each value line of the file; it must be unique in the
  // table.
  char id;
  const adapter::Line* line;
};

// In the order of the bits of VcdTrace::levels. SDA is the bus as the EEPROM sees it, sda_out
// the adapter's own driver; pin10 and pin11 are the inputs as they arrive.
constexpr Signal signals[] = {
    {"SCL", '!', &adapter::scl},
    {"SDA", '"', &adapter::sda_in},
    {"reset", '#', &adapter::reset},
    {"clock", '$', &adapter::clock},
    {"write_data", '%', &adapter::write_data},
    {"data_enable", '&', &adapter::data_enable},
    {"mhz_enable", '\'', &adapter::mhz_enable},
    {"p09", '(', &adapter::p09},
    {"p16", ')', &adapter::p16},
    {"power", '*', &adapter::power},
    {"pin10", '+', &adapter::sda_in},
    {"pin11", ',', &adapter::decoder_data},
    {"sda_out", '-', &adapter::sda},
};
// Thirteen entries; the std::uint16_t words that carry one bit for each have room for sixteen.
constexpr int used_signals = sizeof signals / sizeof signals[0];

}  // namespace

VcdTrace::VcdTrace(const std::string& path) : path_(path) {
  if (!out_.open(path)) throw std::runtime_error("cannot write the trace file " + path + ": " + out_.why());
  file_ = out_.stream();
  // The timescale has to agree with vcd_unit_ns, by which sample() divides.
  std::fputs("$version k40eedi-sim adapter lines $end\n$timescale 100ns $end\n$scope module adapter $end\n",
             file_);
  for (const Signal& s : signals) std::fprintf(file_, "$var wire 1 %c %s $end\n", s.id, s.name);
  std::fputs("$upscope $end\n$enddefinitions $end\n", file_);
}

// The result is lost here; call close() directly to learn whether the file was written.
VcdTrace::~VcdTrace() { close(last_); }

std::uint16_t VcdTrace::levels(std::uint8_t data, std::uint8_t control, std::uint8_t status) {
  std::uint16_t bits = 0;
  for (int i = 0; i < used_signals; ++i) {
    const adapter::Line& l = *signals[i].line;
    const std::uint8_t reg = l.reg == adapter::data_register     ? data
                             : l.reg == adapter::control_register ? control
                                                                  : status;
    if (adapter::level_in(l, reg)) bits = static_cast<std::uint16_t>(bits | (1u << i));
  }
  return bits;
}

void VcdTrace::write_values(std::uint16_t bits, std::uint16_t changed) {
  for (int i = 0; i < used_signals; ++i)
    if ((changed >> i) & 1) {
      std::fputc((bits >> i) & 1 ? '1' : '0', file_);
      std::fputc(signals[i].id, file_);
      std::fputc('\n', file_);
    }
}

void VcdTrace::attach(Adapter& adapter) {
  const std::uint64_t t = platform::clock().now();
  begin(t, adapter.data, adapter.control, adapter.status());
  // The adapter is kept by pointer and touched again in close(), so it must still exist then.
  adapter.watcher = this;
  adapter_ = &adapter;
}

void VcdTrace::begin(std::uint64_t t, std::uint8_t data, std::uint8_t control,
                     std::uint8_t status) {
  if (file_ == nullptr || started_) return;
  started_ = true;
  origin_ = t;
  last_ = t;
  unit_ = 0;
  bits_ = levels(data, control, status);
  // The dump counts as a change of every line at unit 0, so a line that moves within the first 100
  // ns is stamped at unit 1.
  changed_in_unit_ = static_cast<std::uint16_t>((1u << used_signals) - 1);
  std::fputs("#0\n$dumpvars\n", file_);
  write_values(bits_, static_cast<std::uint16_t>((1u << used_signals) - 1));
  std::fputs("$end\n", file_);
}

void VcdTrace::sample(std::uint64_t t, std::uint8_t data, std::uint8_t control,
                      std::uint8_t status) {
  if (file_ == nullptr) return;
  if (!started_) {
    begin(t, data, control, status);
    return;
  }
  if (t < last_) t = last_;  // a clock never runs back; keep the file's times in order
  const std::uint16_t bits = levels(data, control, status);
  const auto changed = static_cast<std::uint16_t>(bits ^ bits_);
  if (changed == 0) return;
  std::uint64_t unit = (t - origin_) / vcd_unit_ns;
  // Earlier shifts can put unit_ ahead of the clock. A line that toggles 210, 230 and 250 ns after
  // the start gets units 2, 3 and 4, though all three divide to 2.
  if (unit < unit_) unit = unit_;
  if (unit == unit_ && (changed & changed_in_unit_) != 0) ++unit;
  if (unit != unit_) {
    std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(unit));
    unit_ = unit;
    changed_in_unit_ = 0;
  }
  write_values(bits, changed);
  changed_in_unit_ = static_cast<std::uint16_t>(changed_in_unit_ | changed);
  bits_ = bits;
  last_ = t;
}

bool VcdTrace::close(std::uint64_t t) {
  // Another watcher may have taken over since attach(), and it must stay in place.
  if (adapter_ != nullptr && adapter_->watcher == this) adapter_->watcher = nullptr;
  adapter_ = nullptr;
  // A repeated call, such as the destructor's after an explicit close(), returns the first outcome
  // again.
  if (file_ == nullptr) return !failed_;
  if (started_ && t > last_ && (t - origin_) / vcd_unit_ns > unit_)
    std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>((t - origin_) / vcd_unit_ns));
  // Earlier write errors show up only here, and lead to abort() instead of a commit of an
  // incomplete trace.
  if (std::ferror(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_)
    out_.abort();
  else if (!out_.commit())
    failed_ = true;
  return !failed_;
}

}  // namespace sim
