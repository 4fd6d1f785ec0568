// The pagers of a series: pager files connected and removed on the technician's timing.
#include "sim/series_pagers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>

#include "console/platform.h"
#include "console/safe_write.h"
#include "sim/factory.h"

namespace sim {

namespace {
// A save's temporary file beside its target (console/safe_write.cpp names them so).
bool is_temporary(const std::string& name) { return name.find(".tmp-k40-") != std::string::npos; }
}  // namespace

std::string SeriesPagers::open(const std::string& folder) {
  files_.clear();
  busy_ = false;
  // An flock belongs to the open descriptor, so opening the same folder again while the old one
  // stays open would be refused by this bench's own lock.
  if (folder_fd_ >= 0) ::close(folder_fd_);
  folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) return "cannot read the folder of pagers '" + folder + "': " + std::strerror(errno);
  // LOCK_NB makes a held folder fail at once with EWOULDBLOCK, which busy() then reports, instead
  // of waiting for the other series to end.
  if (::flock(folder_fd_, LOCK_EX | LOCK_NB) != 0) {
    busy_ = errno == EWOULDBLOCK;
    // Copied before close(), which may change errno.
    const std::string why = std::strerror(errno);
    ::close(folder_fd_);
    folder_fd_ = -1;
    return busy_ ? "the folder of pagers '" + folder + "' is in use by another k40eedi-sim; wait "
                   "until its series ends, or give another folder"
                 : "cannot lock the folder of pagers '" + folder + "': " + why;
  }
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return "cannot read the folder of pagers '" + folder + "'";
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.' || is_temporary(name)) continue;
    const std::string path = folder + "/" + name;
    if (platform::file_kind(path.c_str()) != platform::FileKind::regular) continue;
    files_.push_back(path);
  }
  ::closedir(d);
  // readdir gives no fixed order, and the place in this list is the pager's number for `each`. The
  // order is by character, so "10" comes before "2".
  std::sort(files_.begin(), files_.end());
  if (files_.empty()) return "the folder of pagers '" + folder + "' holds no pager file";
  for (const std::string& path : files_) {
    PagerMemory memory{};
    bool created = false;
    if (std::string e = read_pager_file(path, factory_content(), memory, created); !e.empty())
      return e;
    // A pager whose memory could not be written back would be lost after its transfer.
    if (std::string e = check_pager_file_writable(path); !e.empty()) return e;
  }
  return {};
}

void SeriesPagers::attach(Adapter& adapter, const Faults& faults, const std::map<unsigned, Faults>& each,
                   std::vector<Chip*> extra) {
  adapter_ = &adapter;
  faults_ = faults;
  each_ = each;
  extra_ = std::move(extra);
  adapter.bench = this;
  adapter.power = false;
  adapter.chips = extra_;
  connect(platform::clock().now());
}

// Works only when called: if the last change of a transfer comes at 7.2 s, the first quiet call
// from 8.2 s on removes the pager, and the first call a second or more after that connects the
// next. Any further change restarts the wait.
void SeriesPagers::at(std::uint64_t t, std::uint8_t data_changes) {
  if (state_ == State::connected) {
    if (data_changes != 0) {
      last_change_ = t;
      if ((data_changes & line_reset) != 0 && (adapter_->data & line_reset) == 0) transferred_ = true;
    } else if (transferred_ && t - last_change_ >= bench_remove_after_ns) {
      remove(t);
    }
  } else if (state_ == State::removed && t - removed_at_ >= bench_connect_after_ns) {
    connect(t);
  }
}

// Tries the files from next_ on until one opens. A refused file still uses up its number: if the
// second of three is refused, the third is still pager 3 and gets the faults of `each` for 3.
void SeriesPagers::connect(std::uint64_t t) {
  while (next_ < files_.size()) {
    const std::string& path = files_[next_++];
    PagerMemory memory{};
    bool created = false;
    if (std::string e = file_.open(path, factory_content(), memory, created); !e.empty()) {
      std::fprintf(stderr, "%s: %s; it stays off the bench\n", program, e.c_str());
      continue;
    }
    pager_ = std::make_unique<Pager>();
    pager_->load(memory);
    adapter_->power = true;
    pager_->attach(*adapter_);
    // Pager::attach makes the pager the only chip, so the extra chips have to be added again
    // afterwards.
    for (Chip* c : extra_) adapter_->chips.push_back(c);
    Faults f = faults_;
    if (const auto it = each_.find(static_cast<unsigned>(next_)); it != each_.end()) {
      const Faults& g = it->second;
      // Faults only add up: with no_decoder for all and stuck_bits for pager 2, pager 2 has both,
      // and `each` cannot take a common fault away.
      f.no_eeprom |= g.no_eeprom;
      f.no_decoder |= g.no_decoder;
      f.stuck_bits |= g.stuck_bits;
      f.slow_write |= g.slow_write;
      f.drop_out |= g.drop_out;
    }
    pager_->apply(f);
    state_ = State::connected;
    transferred_ = false;
    last_change_ = t;
    return;
  }
  // at() does nothing in this state, so the power line stays low as attach() or remove() left it.
  state_ = State::used_up;
}

void SeriesPagers::remove(std::uint64_t t) {
  adapter_->power = false;
  // The adapter holds plain pointers, so the pager leaves its list before pager_.reset() destroys
  // it.
  adapter_->chips = extra_;
  if (std::string e = file_.save(pager_->memory()); !e.empty())
    std::fprintf(stderr, "%s: %s; the pager's memory of this run is lost\n", program, e.c_str());
  // Released only after the save, which needs the lock still held.
  file_.close();
  pager_.reset();
  state_ = State::removed;
  removed_at_ = t;
}

// The file stays locked and the pager connected, so remove() or finish() saves it again later. An
// empty result also means that there was nothing to store.
std::string SeriesPagers::store() {
  if (state_ != State::connected || !transferred_) return {};
  return file_.save(pager_->memory());
}

std::string SeriesPagers::finish() {
  // Also covers a bench never attached, whose adapter_ is still null.
  if (state_ != State::connected) return {};
  // A pager connected as the program ends (in the decoder's reset on the way out) has had no
  // transfer: its file stays as it was.
  std::string e = transferred_ ? file_.save(pager_->memory()) : std::string();
  file_.close();
  adapter_->chips = extra_;
  pager_.reset();
  state_ = State::removed;
  return e;
}

}  // namespace sim
