// The simulated bench of a series: the pager files of a folder, connected to the adapter one after
// the other in name order as a technician would connect them. The folder is locked for the run, so
// that two series never share its pagers. The pager connected is locked (sim/pager.h's PagerFile),
// stored when the series has written it (before its log records it) and written back when it is
// removed. A pager is removed one second
// after its lines have come to rest following a transfer, the next connected a second later;
// when the folder is used up no pager comes and the power line stays low.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/adapter.h"
#include "sim/options.h"
#include "sim/pager.h"

namespace sim {

// How long the technician takes: to remove a pager once its transfer has ended, and to connect
// the next one.
inline constexpr std::uint64_t bench_remove_after_ns = 1'000'000'000;
inline constexpr std::uint64_t bench_connect_after_ns = 1'000'000'000;

class SeriesPagers : public PagerChanger {
 public:
  // Locks `folder` for the run and takes its pager files (its regular files by name, without the
  // temporary files of a save), each read once and checked to be writable, as the folder is.
  // Empty on success, else the message naming the fault; busy() then tells a folder that another
  // bench holds.
  std::string open(const std::string& folder);
  bool busy() const { return busy_; }
  // The pager connected, if a transfer has reached it, written to its file now; it stays
  // connected. Empty, else what could not be written.
  std::string store();
  // Puts the bench on the adapter and connects the first pager at once. `faults` goes to every
  // pager, `each` to the pager of its number (from 1); `extra` are chips that stay on the adapter
  // beside the pager (a test's trigger).
  void attach(Adapter& adapter, const Faults& faults, const std::map<unsigned, Faults>& each,
              std::vector<Chip*> extra);
  void at(std::uint64_t t, std::uint8_t data_changes) override;
  // The pager connected, if any, written back (when a transfer has reached it) and let go. Empty,
  // else what could not be written.
  std::string finish();
  bool used_up() const { return state_ == State::used_up; }
  std::size_t pager_count() const { return files_.size(); }

 private:
  enum class State { connected, removed, used_up };
  void connect(std::uint64_t t);
  void remove(std::uint64_t t);

  std::vector<std::string> files_;
  int folder_fd_ = -1;  // the folder, locked; the bench lives as long as the program
  bool busy_ = false;
  std::size_t next_ = 0;
  Adapter* adapter_ = nullptr;
  Faults faults_;
  std::map<unsigned, Faults> each_;
  std::vector<Chip*> extra_;
  State state_ = State::removed;
  std::unique_ptr<Pager> pager_;
  PagerFile file_;
  // A transfer takes the EEPROM's bus (reset falls): neither the decoder's reset at a batch
  // command's start nor the program's start, whose latch lets reset rise, is a transfer to remove
  // the pager after, so the waits of a write's own decoder reset, which pass a second at the
  // slower speeds, never remove it.
  bool transferred_ = false;       // the bus has been taken since the pager was connected
  std::uint64_t last_change_ = 0;  // the time of the last change of a line
  std::uint64_t removed_at_ = 0;
};

}  // namespace sim
