// The simulated pager: two chips on the adapter, their supply, their faults and their file.
#include "sim/pager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string os_error(const std::string& what, const std::string& path, int err) {
  return "cannot " + what + " the pager file " + quoted(path) + ": " + std::strerror(err);
}

}  // namespace

std::string read_pager_file(const std::string& path, const PagerMemory& factory,
                            PagerMemory& memory, bool& created) {
  created = false;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    const int err = errno;
    if (err != ENOENT) return os_error("read", path, err);
    if (std::string e = write_pager_file(path, factory); !e.empty()) return e;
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
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return "the pager file " + quoted(path) + " is not a regular file";
  }
  if (st.st_size != static_cast<off_t>(pager_memory_size)) {
    ::close(fd);
    return "the pager file " + quoted(path) + " is " + std::to_string(st.st_size) +
           " bytes; a pager file has 370 bytes (the 256-byte EEPROM image, then decoder arrays "
           "1, 2 and 3 with one byte per bit). Give another file name to start from the "
           "factory content.";
  }
  PagerMemory m{};
  std::size_t got = 0;
  while (got < m.size()) {
    const ssize_t r = ::read(fd, m.data() + got, m.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int err = r < 0 ? errno : EIO;
      ::close(fd);
      return os_error("read", path, err);
    }
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  for (std::size_t i = layout::file_array1; i < m.size(); ++i) {
    if (m[i] > 1) {
      const std::size_t n = (i - layout::file_array1) / layout::array_bits + 1;
      const std::size_t bit = (i - layout::file_array1) % layout::array_bits;
      char value[8];
      std::snprintf(value, sizeof value, "0x%02X", m[i]);
      return "the pager file " + quoted(path) + " is not a pager file: byte " + std::to_string(i) +
             " (bit " + std::to_string(bit) + " of decoder array " + std::to_string(n) + ") is " +
             value + ", but a decoder array holds one bit per byte, 0 or 1";
    }
  }
  memory = m;
  return {};
}

std::string write_pager_file(const std::string& path, const PagerMemory& memory) {
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL, 0666);
  if (fd < 0) return os_error("write", path, errno);
  // Keep the permissions of the file being replaced.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) (void)::fchmod(fd, st.st_mode & 07777);
  int err = 0;
  std::size_t done = 0;
  while (done < memory.size() && err == 0) {
    const ssize_t w = ::write(fd, memory.data() + done, memory.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0)
      err = w < 0 ? errno : EIO;
    else
      done += static_cast<std::size_t>(w);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return os_error("write", path, err);
  }
  return {};
}

std::string check_pager_file_writable(const std::string& path) {
  // The file is replaced through a new file beside it: its folder must take one, and a file the
  // user has made read-only stays so.
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  for (const std::string& p : {path, folder}) {
    if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) {
      const int err = errno;
      return os_error("write", path, err) +
             (p == folder ? " (its folder " + quoted(folder) + " cannot be written)" : "") +
             "; the pager's memory would be lost at the end of the run. Make it writable or give "
             "another file";
    }
  }
  return {};
}

}  // namespace sim
