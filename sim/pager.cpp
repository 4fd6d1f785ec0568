// The simulated pager: two chips on the adapter, their supply, their faults and their file.
#include "sim/pager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/input_file.h"
#include "console/safe_write.h"

namespace sim {

namespace {
// Where decoder array n (0-2) begins in the pager's memory.
std::size_t array_offset(int n) {
  return static_cast<std::size_t>(layout::file_array1 + layout::array_bits * n);
}
}  // namespace

void Pager::attach(Adapter& adapter) {
  adapter_ = &adapter;
  adapter.chips.clear();
  adapter.chips.push_back(this);
  follow_power();
}

void Pager::apply(const Faults& faults) {
  if (faults.no_power && adapter_ != nullptr) adapter_->power = false;
  if (faults.sda_open && adapter_ != nullptr) adapter_->sda_open = true;
  if (faults.no_eeprom) eeprom.present = false;
  if (faults.no_decoder) decoder.present = false;
  if (faults.stuck_bits) {
    const auto held = eeprom.cell(stuck_address);
    eeprom.stick(stuck_address, stuck_mask, static_cast<std::uint8_t>(~held));
  }
  if (faults.slow_write) eeprom.write_cycle_ns = slow_write_cycle_ns;
  if (faults.drop_out) drop_out_after_ = drop_out_pages;
  follow_power();
}

void Pager::load(const PagerMemory& memory) {
  std::memcpy(eeprom.memory, memory.data() + layout::file_image, layout::image_size);
  for (int n = 0; n < 3; ++n)
    std::memcpy(decoder.array[n], memory.data() + array_offset(n), layout::array_bits);
}

PagerMemory Pager::memory() const {
  PagerMemory m{};
  for (int i = 0; i < layout::image_size; ++i)
    m[static_cast<std::size_t>(layout::file_image + i)] = eeprom.cell(static_cast<std::uint8_t>(i));
  for (int n = 0; n < 3; ++n)
    std::memcpy(m.data() + array_offset(n), decoder.array[n], layout::array_bits);
  return m;
}

void Pager::follow_power() {
  if (adapter_ == nullptr) return;
  eeprom.powered = adapter_->power;
  decoder.powered = adapter_->power;
}

void Pager::lines(std::uint64_t t, std::uint8_t data, std::uint8_t control) {
  follow_power();
  if (dropped_out_) return;
  // A page has gone into the EEPROM when the line change started its write cycle.
  const bool was_busy = eeprom.busy(t);
  eeprom.lines(t, data, control);
  decoder.lines(t, data, control);
  if (!was_busy && eeprom.busy(t) && drop_out_after_ != 0 && ++pages_written_ >= drop_out_after_)
    dropped_out_ = true;
}

bool Pager::pin10(std::uint64_t t) {
  follow_power();
  return dropped_out_ || eeprom.pin10(t);
}

bool Pager::pin11(std::uint64_t t) {
  follow_power();
  return dropped_out_ || decoder.pin11(t);
}

namespace {

std::string in_quotes(const std::string& path) { return "'" + path + "'"; }

std::string os_error(const std::string& what, const std::string& path, int err) {
  return "cannot " + what + " the pager file " + in_quotes(path) + ": " + std::strerror(err);
}

}  // namespace

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The memory into a save's held file, and the file in place of the old one.
std::string write_memory(platform::SafeWrite& w, const std::string& path, const PagerMemory& memory,
                         bool keep_open) {
  if (!w.is_open() && !w.open(path)) return "cannot write the pager file " + in_quotes(path) + ": " + w.why();
  if (std::fwrite(memory.data(), 1, memory.size(), w.stream()) != memory.size() ||
      !w.commit(static_cast<off_t>(memory.size()), keep_open))
    return "cannot write the pager file " + in_quotes(path) + ": " + w.why();
  return {};
}

// The content of the open pager file, read from the descriptor, never again by name.
std::string read_memory(int fd, const std::string& path, PagerMemory& memory) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return os_error("read", path, errno);
  if (st.st_size != static_cast<off_t>(pager_memory_size))
    return "the pager file " + in_quotes(path) + " is " + std::to_string(st.st_size) +
           " bytes; a pager file has 370 bytes (the 256-byte EEPROM image, then decoder arrays "
           "1, 2 and 3 with one byte per bit). Give another file name to start from the "
           "factory content.";
  const platform::Input in = platform::read_input_fd(fd, pager_memory_size, platform::Beyond::refused,
                                                     "the pager file " + in_quotes(path));
  if (!in.error.empty()) return in.error;
  if (in.text.size() != pager_memory_size) return os_error("read", path, EIO);
  PagerMemory m{};
  std::memcpy(m.data(), in.text.data(), m.size());
  for (std::size_t i = layout::file_array1; i < m.size(); ++i) {
    if (m[i] > 1) {
      const std::size_t n = (i - layout::file_array1) / layout::array_bits + 1;
      const std::size_t bit = (i - layout::file_array1) % layout::array_bits;
      char value[8];
      std::snprintf(value, sizeof value, "0x%02X", m[i]);
      return "the pager file " + in_quotes(path) + " is not a pager file: byte " + std::to_string(i) +
             " (bit " + std::to_string(bit) + " of decoder array " + std::to_string(n) + ") is " +
             value + ", but a decoder array holds one bit per byte, 0 or 1";
    }
  }
  memory = m;
  return {};
}

std::string in_use(const std::string& path) {
  return "the pager file " + in_quotes(path) +
         " is in use by another program (a k40eedi-sim on the same pager); wait until it ends, "
         "or give another file";
}

}  // namespace

PagerFile::~PagerFile() { close(); }

void PagerFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string PagerFile::open(const std::string& path, const PagerMemory& factory,
                            PagerMemory& memory, bool& created) {
  close();
  created = false;
  in_use_ = false;
  path_ = path;
  struct stat entry {};
  link_ = ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
  if (const std::string why = platform::link_refusal(path); !why.empty())
    return "cannot write the pager file " + in_quotes(path) + ": " + why;
  // A few rounds, for a name that another program replaces or creates between our steps.
  for (int round = 0; round < 20; ++round) {
    // Opened as every input is: a FIFO at the name is refused, never waited on.
    std::string why;
    const int fd = platform::open_input(path, why, "the pager file " + in_quotes(path));
    if (fd < 0) {
      if (errno != ENOENT) return why;
      // A missing file is made with the factory content and locked before it takes the name; the
      // name is taken only if it is still free, so two programs never both make it.
      platform::SafeWrite w;
      if (!w.open(path)) return "cannot write the pager file " + in_quotes(path) + ": " + w.why();
      if (::flock(w.fd(), LOCK_EX | LOCK_NB) != 0) return os_error("lock", path, errno);
      w.no_replace();
      if (std::string e = write_memory(w, path, factory, true); !e.empty()) {
        if (w.error() == EEXIST) continue;  // another program made it first: take that one
        return e;
      }
      fd_ = w.release();
      memory = factory;
      created = true;
      return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      return os_error("read", path, err);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      in_use_ = err == EWOULDBLOCK;
      return in_use_ ? in_use(path) : os_error("lock", path, err);
    }
    // The lock is on the file opened; the name may hold a newer one by now (another program's
    // save), which is then the one to lock.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !same_file(named, st)) {
      ::close(fd);
      continue;
    }
    if (std::string e = read_memory(fd, path, memory); !e.empty()) {
      ::close(fd);
      return e;
    }
    fd_ = fd;
    return {};
  }
  in_use_ = true;
  return in_use(path);
}

std::string PagerFile::save(const PagerMemory& memory) {
  replaced_ = false;
  // The name must still lead to the file locked, and be a link only if it was one.
  struct stat held {}, named {}, entry {};
  if (fd_ >= 0 && ::fstat(fd_, &held) == 0 &&
      (::lstat(path_.c_str(), &entry) != 0 || S_ISLNK(entry.st_mode) != link_ ||
       ::stat(path_.c_str(), &named) != 0 || !same_file(named, held))) {
    replaced_ = true;
    return "the pager file " + in_quotes(path_) +
           " was replaced by another program during the run, so it is not saved over";
  }
  platform::SafeWrite w;
  if (!w.open(path_)) return "cannot write the pager file " + in_quotes(path_) + ": " + w.why();
  // The new file is locked before it takes the name, the old one released only after.
  if (::flock(w.fd(), LOCK_EX | LOCK_NB) != 0) return os_error("lock", path_, errno);
  if (std::string e = write_memory(w, path_, memory, true); !e.empty()) return e;
  close();
  fd_ = w.release();
  return {};
}

std::string read_pager_file(const std::string& path, const PagerMemory& factory,
                            PagerMemory& memory, bool& created) {
  PagerFile file;
  return file.open(path, factory, memory, created);
}

std::string write_pager_file(const std::string& path, const PagerMemory& memory) {
  platform::SafeWrite w;
  return write_memory(w, path, memory, false);
}

std::string check_pager_file_writable(const std::string& path) {
  // The file is replaced through a new file beside it: its folder must take one, and a file the
  // user has made read-only stays so.
  // A link is replaced where it points.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  for (const std::string& p : {path, folder}) {
    if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) {
      const int err = errno;
      return os_error("write", path, err) +
             (p == folder ? " (its folder " + in_quotes(folder) + " cannot be written)" : "") +
             "; the pager's memory would be lost at the end of the run. Make it writable or give "
             "another file";
    }
  }
  return {};
}

}  // namespace sim
