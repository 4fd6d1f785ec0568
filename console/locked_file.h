// A file that one program at a time works on, held from its opening to close() across every save
// that replaces it: a lock (flock) on the file, handed from each version to the next. A save makes
// the new file and locks it before it takes the name, and lets the old one go only after, so the
// name never holds a version that nobody holds; a program that locked a version the name has
// since left tries the name again. A lock on one inode alone would be gone at the first save.
#pragma once

#include <string>

namespace platform {

class LockedFile {
 public:
  enum class Opened { held, missing, in_use, failed };

  LockedFile() = default;
  ~LockedFile() { close(); }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Locks the file at `path`, without waiting: in_use when another program holds it, missing
  // when no file has the name, failed (why() says it) when it cannot be opened or locked.
  Opened open(const std::string& path);
  // Puts `text` in place of the held file through SafeWrite, the new file held from then on.
  // With no file held it makes the file only where no file has the name: another program that
  // made it first makes the save fail with error() EEXIST. False with why() set.
  bool save(const std::string& path, const std::string& text);
  // Lets the file go: another program may take it from now on.
  void close();
  bool held() const { return fd_ >= 0; }

  int error() const { return error_; }
  std::string why() const { return why_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string why_;
};

}  // namespace platform
