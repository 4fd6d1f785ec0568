// The reading of input files (console/input_file.h).
#include "console/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/safe_write.h"

namespace platform {

namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

}  // namespace

int open_input(const std::string& name, std::string& why, const std::string& shown) {
  const std::string& called = shown.empty() ? name : shown;
  // O_NONBLOCK: an open of a FIFO with no writer, or of some devices, would wait.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    why = "cannot read " + called + ": " + std::strerror(error);
    errno = error;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    why = "cannot read " + called + ": " + std::strerror(error);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    const FileKind kind = kind_of(st.st_mode);
    why = called + " is " + file_kind_text(kind) + (kind == FileKind::other ? "" : ", not a regular file");
    errno = kind == FileKind::folder ? EISDIR : EINVAL;
    return -1;
  }
  // A regular file never blocks; the reads wait as usual from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  why.clear();
  return fd;
}

std::string read_refusal(const std::string& name) {
  std::string why;
  const int fd = open_input(name, why);
  if (fd >= 0) ::close(fd);
  return why;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kib = 1024, mib = kib * kib;
  if (bytes >= mib && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  if (bytes >= kib && bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

Input read_input_fd(int fd, std::size_t cap, Beyond beyond, const std::string& shown) {
  Input in;
  char chunk[64 * 1024];
  // One byte past the cap tells a longer file from one of exactly the cap.
  while (in.text.size() <= cap) {
    const std::size_t want = std::min(sizeof chunk, cap + 1 - in.text.size());
    const ssize_t n = ::read(fd, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      in.error = "cannot read " + shown + ": " + std::strerror(errno);
      in.text.clear();
      return in;
    }
    if (n == 0) break;
    in.text.append(chunk, static_cast<std::size_t>(n));
  }
  if (in.text.size() > cap) {
    in.longer = true;
    in.text.resize(cap);
    if (beyond == Beyond::refused) {
      in.error = shown + " holds more than " + size_text(cap);
      in.text.clear();
    }
  }
  return in;
}

Input read_input(const std::string& name, std::size_t cap, Beyond beyond, const std::string& shown) {
  Input in;
  const int fd = open_input(name, in.error, shown);
  if (fd < 0) {
    in.not_regular = errno == EISDIR || errno == EINVAL;
    return in;
  }
  in = read_input_fd(fd, cap, beyond, shown.empty() ? name : shown);
  ::close(fd);
  return in;
}

}  // namespace platform
