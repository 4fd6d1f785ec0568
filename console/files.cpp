// Files as the DOS stream functions give them, over the C library's streams. The streams live in a
// small fixed pool, so that opening a file allocates nothing of ours. Below them, the few calls on
// names and folders that a host file system needs and DOS did not: finding a name whatever its
// letter case, following symbolic links, and giving a new file the permissions of an old one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/platform.h"

struct FileStream {
  std::FILE* stream = nullptr;
};

namespace {
FileStream pool[4];
platform::FileOpenHook open_hook = nullptr;
}  // namespace

void platform::set_file_open_hook(FileOpenHook hook) { open_hook = hook; }

FileStream* file_open(const char* name, const char* openmode) {
  if (open_hook != nullptr) open_hook(name, openmode);
  for (FileStream& f : pool) {
    if (f.stream != nullptr) continue;
    f.stream = std::fopen(name, openmode);
    return f.stream != nullptr ? &f : nullptr;
  }
  return nullptr;
}

int file_getc(FileStream* f) {
  const int c = std::fgetc(f->stream);
  if (c != EOF) return c;
  return std::ferror(f->stream) != 0 ? file_failed : file_end;
}

bool file_putc(FileStream* f, std::uint8_t byte) { return std::fputc(byte, f->stream) != EOF; }

bool file_seek(FileStream* f, std::uint32_t offset) {
  return std::fseek(f->stream, static_cast<long>(offset), SEEK_SET) == 0;
}

bool file_close(FileStream* f) {
  const bool stored = std::fclose(f->stream) == 0;
  f->stream = nullptr;
  return stored;
}

bool file_rename(const char* from, const char* to) { return std::rename(from, to) == 0; }

// A clean-up after a failure: it keeps the error of the call that failed. Files only: std::remove
// would take an empty folder of that name as well.
void file_remove(const char* name) {
  const int failed = errno;
  ::unlink(name);
  errno = failed;
}

bool file_present(const char* name) {
  struct stat st {};
  return ::lstat(name, &st) == 0;
}

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

bool same_folded(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  return *a == *b;
}

}  // namespace

int file_foldmatch(const char* folder, const char* name, char* match, std::size_t size) {
  DIR* d = ::opendir(folder);
  if (d == nullptr) return 0;
  int found = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!same_folded(e->d_name, name)) continue;
    if (found++ == 0 && size > 0) {
      std::strncpy(match, e->d_name, size - 1);
      match[size - 1] = '\0';
    }
  }
  ::closedir(d);
  return found;
}

bool file_target(const char* name, char* target, std::size_t size) {
  if (std::strlen(name) >= size) return false;
  std::strcpy(target, name);
  char link[file_path_max];
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit on a chain of links
    struct stat st {};
    if (::lstat(target, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    const ssize_t n = ::readlink(target, link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = '\0';
    // A relative link is read from the folder that holds it.
    const char* slash = std::strrchr(target, '/');
    const std::size_t folder = link[0] == '/' || slash == nullptr ? 0 : slash - target + 1;
    if (folder + static_cast<std::size_t>(n) >= size) return false;
    std::memcpy(target + folder, link, static_cast<std::size_t>(n) + 1);
  }
  return false;  // a loop of links
}

bool file_create_like(const char* name, const char* model) {
  struct stat st {};
  if (::stat(model, &st) != 0) return false;
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Only a privileged process may give a file away; a member of the old file's group may at
  // least keep the group.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    (void)group_kept;  // if not even that, the new file is the process's own
  }
  bool made = ::fchmod(fd, st.st_mode & 07777) == 0;
  if (::close(fd) != 0) made = false;
  return made;
}
