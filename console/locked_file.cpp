// The lock of a file handed from version to version (console/locked_file.h).
#include "console/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/safe_write.h"

namespace platform {

namespace {
// Rounds for a name that the holder's saves replace between our open and our lock.
constexpr int open_rounds = 20;
}  // namespace

LockedFile::Opened LockedFile::open(const std::string& path) {
  close();
  error_ = 0;
  why_.clear();
  for (int round = 0; round < open_rounds; ++round) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      if (error_ == ENOENT) return Opened::missing;
      why_ = std::strerror(error_);
      return Opened::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      error_ = errno;
      ::close(fd);
      if (error_ == EWOULDBLOCK) return Opened::in_use;
      why_ = std::strerror(error_);
      return Opened::failed;
    }
    // The lock is on the version opened; the name may hold a newer one by now.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd_ = fd;
      return Opened::held;
    }
    ::close(fd);
  }
  error_ = EWOULDBLOCK;
  return Opened::in_use;
}

bool LockedFile::save(const std::string& path, const std::string& text) {
  error_ = 0;
  why_.clear();
  SafeWrite w;
  bool written = w.open(path) && ::flock(w.fd(), LOCK_EX | LOCK_NB) == 0;
  if (written) {
    if (!held()) w.no_replace();
    written = std::fwrite(text.data(), 1, text.size(), w.stream()) == text.size() &&
              w.commit(static_cast<off_t>(text.size()), true);
  }
  if (!written) {
    error_ = w.error() != 0 ? w.error() : errno != 0 ? errno : EIO;
    why_ = w.error() != 0 ? w.why() : std::strerror(error_);
    w.abort();
    return false;
  }
  close();
  fd_ = w.release();
  return true;
}

void LockedFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
