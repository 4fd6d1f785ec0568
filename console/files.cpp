// Files as the DOS stream functions give them, over the C library's streams. The streams live in a
// small fixed pool, so that opening a file allocates nothing of ours. Below them, the few calls on
// names and folders that a host file system needs and DOS did not: finding a name whatever its
// letter case, and the save through one held temporary file (console/safe_write.h), whose stream
// the opens of its name hand out instead of opening anything by name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/input_file.h"
#include "console/letter_case.h"
#include "console/platform.h"
#include "console/safe_write.h"

struct FileStream {
  std::FILE* stream = nullptr;
  bool held = false;  // the save's temporary file: a close keeps it open
};

namespace {
FileStream pool[4];
platform::FileOpenHook open_hook = nullptr;
// The file being saved, and its stream as file_open hands it out.
platform::SafeWrite saving;
FileStream saving_stream;

// An input file for reading, opened as every input is (console/input_file.h).
std::FILE* open_for_reading(const char* name) {
  std::string why;
  const int fd = platform::open_input(name, why);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) ::close(fd);
  return f;
}

FileStream* open_saving(const char* openmode) {
  if (saving_stream.stream != nullptr) return nullptr;  // a save's file is open once at a time
  std::FILE* f = saving.stream();
  const bool appending = std::strcmp(openmode, "ab") == 0;
  if (!appending && std::strcmp(openmode, "wb") != 0) {
    errno = EACCES;
    return nullptr;
  }
  if (std::fflush(f) != 0) return nullptr;
  if (!appending && ::ftruncate(saving.fd(), 0) != 0) return nullptr;
  if (std::fseek(f, 0, appending ? SEEK_END : SEEK_SET) != 0) return nullptr;
  saving_stream.stream = f;
  saving_stream.held = true;
  return &saving_stream;
}
}  // namespace

void platform::set_file_open_hook(FileOpenHook hook) { open_hook = hook; }

void platform::open_standard_files() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as the ones below it are open.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) ::close(null);
  }
}

FileStream* file_open(const char* name, const char* openmode) {
  if (open_hook != nullptr) open_hook(name, openmode);
  for (FileStream& f : pool) {
    if (f.stream != nullptr) continue;
    f.stream = std::strcmp(openmode, "rb") == 0 ? open_for_reading(name) : std::fopen(name, openmode);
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
  if (f->held) {
    // The save's file stays open for its next part and its commit; what was written is handed
    // to the system now, so that a full disk shows at this part.
    const bool stored = std::fflush(f->stream) == 0;
    f->stream = nullptr;
    f->held = false;
    platform::save_step(platform::SaveStep::written, saving.temp_name().c_str(),
                        saving.target_name().c_str());
    return stored;
  }
  const bool stored = std::fclose(f->stream) == 0;
  f->stream = nullptr;
  return stored;
}

namespace {
bool next_only_new = false;  // file_save_only_new() was called for the next save
}  // namespace

void file_save_only_new() { next_only_new = true; }

bool file_save_begin(const char* name) {
  file_save_abort();
  const bool only_new = next_only_new;
  next_only_new = false;
  if (!saving.open(name)) return false;
  if (only_new) saving.no_replace();
  return true;
}

bool file_save_lost_name() { return saving.error() == EEXIST; }

FileStream* file_save_open(const char* openmode) {
  if (!saving.is_open()) return nullptr;
  // The hook sees the held file's opens as any other, under the name it has until the commit.
  if (open_hook != nullptr) open_hook(saving.temp_name().c_str(), openmode);
  return open_saving(openmode);
}

bool file_save_commit(std::uint32_t size) {
  saving_stream = FileStream{};
  return saving.commit(static_cast<off_t>(size));
}

void file_save_abort() {
  saving_stream = FileStream{};
  if (saving.is_open())
    saving.abandon(errno);  // what the failed write left in errno is why the save failed
  else
    saving.abort();
}

std::string platform::save_failure() { return saving.why(); }

bool file_present(const char* name) {
  struct stat st {};
  return ::lstat(name, &st) == 0;
}

int file_foldmatch(const char* folder, const char* name, char* match, std::size_t size) {
  DIR* d = ::opendir(folder);
  if (d == nullptr) return 0;
  int found = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!letter_case::same_folded(e->d_name, name)) continue;
    if (found++ == 0 && size > 0) {
      std::strncpy(match, e->d_name, size - 1);
      match[size - 1] = '\0';
    }
  }
  ::closedir(d);
  return found;
}

