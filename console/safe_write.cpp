// Saves through a temporary file held open from its creation to its rename (console/safe_write.h).
//
// The target's folder is opened once and every later step names files relative to it, so a
// folder swapped on the way cannot redirect the save. The temporary file belongs to the process
// until its data are written: only then does it take the old file's owner and permissions, so in
// a sticky folder nobody else may remove or replace it while it is being written.
#include "console/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace platform {

namespace {

SaveStepHook step_hook = nullptr;

constexpr int max_links = 40;  // the kernel's own limit on a chain of links

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

// A link the kernel's protected links would not follow: in a sticky world-writable folder, owned
// by neither the user nor the folder's owner.
bool protected_link(const std::string& link, const struct stat& st) {
  struct stat folder {};
  if (::stat(folder_of(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid;
}

// What a save to `name` will replace, checked before anything is made.
struct Plan {
  std::string target;  // `name`, or the end of its chain of links
  int dir_fd = -1;     // the target's folder
  bool exists = false;
  struct stat st {};   // the target, when it exists
  int error = 0;
  const char* text = nullptr;  // the refusal in words, where errno has none
};

void refuse(Plan& p, int error, const char* text = nullptr) {
  p.error = error;
  p.text = text;
  if (p.dir_fd >= 0) ::close(p.dir_fd);
  p.dir_fd = -1;
}

// `name`, or the end of its chain of links. False with the error when the chain cannot be
// followed or meets a link the kernel's protected links would not follow.
bool resolve(const std::string& name, std::string& target, int& error, const char*& text) {
  target = name;
  char link[4096];
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == max_links) {
      error = ELOOP;
      return false;
    }
    if (protected_link(target, st)) {
      error = EACCES;
      text = "it is a link of another user in a shared folder";
      return false;
    }
    const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) {
      error = errno;
      return false;
    }
    link[n] = '\0';
    // A relative link is read from the folder that holds it.
    const std::string folder = folder_of(target);
    target = link[0] == '/' || target.find('/') == std::string::npos
                 ? std::string(link)
                 : folder + (folder == "/" ? "" : "/") + link;
  }
}

Plan plan_save(const std::string& name) {
  Plan p;
  if (name.empty()) {
    refuse(p, ENOENT);
    return p;
  }
  if (!resolve(name, p.target, p.error, p.text)) {
    refuse(p, p.error, p.text);
    return p;
  }
  p.dir_fd = ::open(folder_of(p.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (p.dir_fd < 0) {
    refuse(p, errno);
    return p;
  }
  const std::string base = base_of(p.target);
  if (base.empty()) {
    refuse(p, EISDIR);
    return p;
  }
  if (::fstatat(p.dir_fd, base.c_str(), &p.st, AT_SYMLINK_NOFOLLOW) == 0) {
    p.exists = true;
    if (S_ISLNK(p.st.st_mode)) {  // it became a link since it was followed
      refuse(p, ELOOP);
      return p;
    }
    if (!S_ISREG(p.st.st_mode)) {
      refuse(p, S_ISDIR(p.st.st_mode) ? EISDIR : EINVAL, file_kind_text(kind_of(p.st.st_mode)));
      return p;
    }
    // A file that exists must be one we may write, as overwriting it in place would require.
    // The open changes nothing in it, and a name that has become a FIFO does not block it.
    const int fd = ::openat(p.dir_fd, base.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      refuse(p, errno);
      return p;
    }
    const bool regular = ::fstat(fd, &p.st) == 0 && S_ISREG(p.st.st_mode);
    ::close(fd);
    if (!regular) {
      refuse(p, EINVAL, "not a regular file");
      return p;
    }
  } else if (errno != ENOENT) {
    refuse(p, errno);
    return p;
  }
  // The new file is made in the folder: the folder must take one.
  if (::faccessat(p.dir_fd, ".", W_OK | X_OK, AT_EACCESS) != 0) refuse(p, errno);
  return p;
}

constexpr int temp_random_chars = 10;
// How long a temporary file that no process holds stays before a later save removes it.
constexpr std::time_t stale_after_s = 10;

std::string temp_suffix() {
  static std::random_device random;
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s = ".tmp-k40-";
  for (int i = 0; i < temp_random_chars; ++i) s += digits[random() % (sizeof digits - 1)];
  return s;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary file of a save of `base`: the name temp_suffix() gives it.
bool is_temp_of(const std::string& base, const char* name) {
  const std::string prefix = base + ".tmp-k40-";
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  const char* rest = name + prefix.size();
  if (std::strlen(rest) != temp_random_chars) return false;
  for (; *rest != '\0'; ++rest)
    if (!std::isdigit(static_cast<unsigned char>(*rest)) && !std::islower(static_cast<unsigned char>(*rest)))
      return false;
  return true;
}

// Removes the temporary files of saves of `base` in the folder `dir_fd` that a program killed
// in the middle of its save left: the process's own regular files that no process holds (each
// save holds its temporary file's lock while it has it) and that have not changed for
// stale_after_s, which covers the moment between a save's making its file and locking it.
void remove_stale_temps(int dir_fd, const std::string& base) {
  const int fd = ::dup(dir_fd);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    if (!is_temp_of(base, e->d_name)) continue;
    const int t = ::openat(dir_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (t < 0) continue;
    struct stat held {}, named {};
    if (::fstat(t, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        now - held.st_mtime >= stale_after_s && ::flock(t, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir_fd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
      ::unlinkat(dir_fd, e->d_name, 0);
    ::close(t);
  }
  ::closedir(d);
}

}  // namespace

FileKind file_kind(const char* name) {
  struct stat st {};
  if (::stat(name, &st) != 0) return FileKind::missing;
  return kind_of(st.st_mode);
}

const char* file_kind_text(FileKind kind) {
  switch (kind) {
    case FileKind::folder: return "a folder";
    case FileKind::fifo: return "a FIFO";
    case FileKind::device: return "a device";
    case FileKind::socket: return "a socket";
    default: return "not a regular file";
  }
}

std::string link_refusal(const std::string& name) {
  std::string target;
  int error = 0;
  const char* text = nullptr;
  if (resolve(name, target, error, text) || text == nullptr) return {};
  return text;
}

std::string save_refusal(const std::string& name) {
  Plan p = plan_save(name);
  if (p.dir_fd >= 0) ::close(p.dir_fd);
  if (p.error == 0) return {};
  if (p.error == EISDIR || (p.error == EINVAL && p.text != nullptr)) {
    const char* text = p.text != nullptr ? p.text : "a folder";
    return name + " is " + text + (std::strcmp(text, "not a regular file") == 0 ? "" : ", not a regular file");
  }
  return "cannot write " + name + ": " + (p.text != nullptr ? p.text : std::strerror(p.error));
}

void set_save_step_hook(SaveStepHook hook) { step_hook = hook; }

void save_step(SaveStep step, const char* temp, const char* target) {
  if (step_hook != nullptr) step_hook(step, temp, target);
}

bool SafeWrite::fail(int error, const char* text) {
  error_ = error;
  text_ = text;
  abort();
  errno = error;
  return false;
}

bool SafeWrite::open(const std::string& target) {
  abort();
  error_ = 0;
  text_ = nullptr;
  no_replace_ = false;
  Plan p = plan_save(target);
  if (p.error != 0) {
    error_ = p.error;
    text_ = p.text;
    errno = p.error;
    return false;
  }
  dir_fd_ = p.dir_fd;
  base_ = base_of(p.target);
  target_path_ = p.target;
  replaces_ = p.exists;
  if (p.exists) {
    mode_ = p.st.st_mode & 07777;
    uid_ = p.st.st_uid;
    gid_ = p.st.st_gid;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  remove_stale_temps(dir_fd_, base_);
  for (int tries = 0; fd_ < 0; ++tries) {
    temp_ = base_ + temp_suffix();
    fd_ = ::openat(dir_fd_, temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno != EEXIST || tries == 100)) return fail(errno);
  }
  // Held while the save has it, so that a later save knows it from one a killed program left.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  const std::string folder = folder_of(p.target);
  temp_path_ = folder == "." && p.target.find('/') == std::string::npos ? temp_ : folder + (folder == "/" ? "" : "/") + temp_;
  stream_ = ::fdopen(fd_, "w+b");
  if (stream_ == nullptr) return fail(errno);
  save_step(SaveStep::created, temp_path_.c_str(), target_path_.c_str());
  return true;
}

bool SafeWrite::commit(off_t size, bool keep_open) {
  if (stream_ == nullptr) return fail(EBADF);
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) return fail(errno != 0 ? errno : EIO);
  struct stat written {};
  if (::fstat(fd_, &written) != 0) return fail(errno);
  if (size >= 0 && written.st_size != size) return fail(EIO, "the file was not written whole");
  // Only a privileged process may give a file away; a member of the old file's group may at
  // least keep the group. The permissions come after, since a change of owner clears set-id bits.
  if (replaces_ && (written.st_uid != uid_ || written.st_gid != gid_) &&
      ::fchown(fd_, uid_, gid_) != 0) {
    const int group_kept = ::fchown(fd_, static_cast<uid_t>(-1), gid_);
    (void)group_kept;  // if not even that, the new file is the process's own
  }
  if (::fchmod(fd_, mode_) != 0) return fail(errno);
  if (::fsync(fd_) != 0) return fail(errno);
  save_step(SaveStep::before_rename, temp_path_.c_str(), target_path_.c_str());
  struct stat named {};
  if (::fstatat(dir_fd_, temp_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(named, written))
    return fail(EBUSY, "its temporary file was replaced by another program");
  const int renamed = no_replace_ ? ::renameat2(dir_fd_, temp_.c_str(), dir_fd_, base_.c_str(), RENAME_NOREPLACE)
                                 : ::renameat(dir_fd_, temp_.c_str(), dir_fd_, base_.c_str());
  if (renamed != 0) return fail(errno);
  temp_.clear();  // the name is the target's now: nothing to remove
  const int stored = ::fsync(dir_fd_);
  save_step(SaveStep::after_rename, temp_path_.c_str(), target_path_.c_str());
  struct stat now {};
  if (::fstatat(dir_fd_, base_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, written))
    return fail(EBUSY, "another program replaced it at the same time");
  if (stored != 0) return fail(errno);
  if (keep_open) {
    // The stream goes; its descriptor stays for release().
    const int kept = ::dup(fd_);
    std::fclose(stream_);
    stream_ = nullptr;
    fd_ = kept;
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
    return kept >= 0 || fail(errno);
  }
  close_all();
  return true;
}

void SafeWrite::abort() {
  if (!temp_.empty() && dir_fd_ >= 0 && fd_ >= 0) {
    // Only the file this save made is removed, never what another program put at its name.
    struct stat held {}, named {};
    if (::fstat(fd_, &held) == 0 &&
        ::fstatat(dir_fd_, temp_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
      ::unlinkat(dir_fd_, temp_.c_str(), 0);
  }
  temp_.clear();
  close_all();
}

void SafeWrite::close_all() {
  const int saved = errno;
  if (stream_ != nullptr)
    std::fclose(stream_);
  else if (fd_ >= 0)
    ::close(fd_);
  stream_ = nullptr;
  fd_ = -1;
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
  errno = saved;
}

int SafeWrite::release() {
  const int fd = stream_ == nullptr ? fd_ : -1;
  if (fd >= 0) fd_ = -1;
  return fd;
}

std::string SafeWrite::why() const {
  if (text_ != nullptr) return text_;
  return std::strerror(error_ != 0 ? error_ : EIO);
}

}  // namespace platform
