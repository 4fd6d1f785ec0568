// Files as the DOS stream functions give them, over the C library's streams. The streams live in a
// small fixed pool, so that opening a file allocates nothing of ours.
#include <cstdio>

#include "console/console.h"

struct FileStream {
  std::FILE* stream = nullptr;
};

namespace {
FileStream pool[4];
}  // namespace

FileStream* file_open(const char* name, const char* openmode) {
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

void file_remove(const char* name) { std::remove(name); }
