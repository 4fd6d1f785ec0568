// The configuration file and the entry of its name on the message line.
//
// The file is 370 bytes: the 256-byte image, then decoder arrays 1, 2 and 3 of 38 bytes each.
// Each routine opens the file by name, moves one byte at a time and closes it again; a save's four
// parts go through savestream into the one file the platform holds for it (write_file), which is
// never looked up by name.
#include "40VK/file.h"

#include <cstdio>
#include <cstring>

#include "40VK/edit.h"
#include "40VK/editor.h"
#include "40VK/screen.h"
#include "console/console.h"

char filename[43];
std::uint8_t filedigit = 0;
char filepath[43];

namespace {

constexpr std::uint8_t last_position = 41;  // byte 42 of filename always stays zero
constexpr int name_column = 36, message_row = 24;

}  // namespace

// Any entry of the name exists, whatever it is: an unreadable file, a link that leads nowhere, a
// FIFO (the test never opens it, so it never waits on one). Whether it can be written is the
// save's business.
std::uint8_t fileexist(const char* fnamestartadr) { return file_present(fnamestartadr) ? 1 : 0; }

std::uint8_t savefile(const char* fnamestartadr, const std::uint8_t* startadr,
                      const char* openmode, std::uint8_t howmany) {
  return savestream(file_open(fnamestartadr, openmode), startadr, howmany);
}

std::uint8_t savestream(FileStream* f, const std::uint8_t* startadr, std::uint8_t howmany) {
  if (f == nullptr) return 0;
  const int count = howmany == 0 ? 256 : howmany;
  bool written = true;
  for (int i = 0; i < count && written; ++i) written = file_putc(f, startadr[i]);
  // A full disk often shows only when the buffer is flushed, so the close is checked as well.
  if (!file_close(f)) written = false;
  return written ? 1 : 0;
}

std::uint8_t loadfile(const char* fnamestartadr, std::uint8_t* startadr, std::uint32_t offset,
                      std::uint16_t howmany) {
  FileStream* f = file_open(fnamestartadr, "rb");
  if (f == nullptr) return 0;
  bool good = file_seek(f, offset);
  for (std::uint32_t i = 0; i < howmany && good; ++i) {
    const int c = file_getc(f);
    if (c >= 0)
      startadr[i] = static_cast<std::uint8_t>(c);
    else if (c == file_failed)
      good = false;  // a read error is no end of file: it must not turn into data
    else
      startadr[i] = 0xFF;  // past the end of a short file
  }
  file_close(f);
  return good ? 1 : 0;
}

void inputfilename() {
  const std::uint8_t c = static_cast<std::uint8_t>(keycode & 0xFF);
  if (filedigit > last_position) filedigit = 0;  // never a position outside the name buffer
  if (keycode == key::esc) {
    dispcommsg(msg::menu);
    work = workstate::choosing;
  } else if (c >= 0x20 && c <= 0x7E) {
    inputdigit(&filename[filedigit], &filedigit, last_position);
    if (filedigit == 0) con_goto(name_column, message_row);
  } else if (keycode == key::left || keycode == key::backspace) {
    ror_smoddig(&filedigit, last_position, 'L');
    con_goto(name_column + filedigit, message_row);
  } else if (keycode == key::right) {
    ror_smoddig(&filedigit, last_position, 'R');
    con_goto(name_column + filedigit, message_row);
  }
}

void resolvename(const char* typed, char* resolved, std::size_t size) {
  const std::size_t length = std::strlen(typed);
  if (size == 0) return;
  if (length >= size || length >= file_path_max) {
    std::snprintf(resolved, size, "%s", typed);
    return;
  }
  char component[file_path_max];
  char match[file_path_max];
  std::size_t done = 0;  // bytes of `resolved` found so far, up to a separator
  resolved[0] = '\0';
  const char* p = typed;
  while (*p != '\0') {
    while (*p == '/') resolved[done++] = *p++;
    resolved[done] = '\0';
    const std::size_t n = std::strcspn(p, "/");
    if (n == 0) break;
    std::memcpy(component, p, n);
    component[n] = '\0';
    p += n;
    // As typed, if it is there; the folder is what has been found so far.
    std::memcpy(resolved + done, component, n + 1);
    if (!file_present(resolved)) {
      resolved[done] = '\0';
      const char* folder = done == 0 ? "." : resolved;
      // ASCII folding keeps the length, so the match fits where the typed component did.
      if (file_foldmatch(folder, component, match, sizeof match) == 1)
        std::memcpy(component, match, n + 1);
      std::memcpy(resolved + done, component, n + 1);
    }
    done += n;
  }
}

void file_startvalues() {
  for (char& c : filename) c = 0;
  for (char& c : filepath) c = 0;
  filedigit = 0;
}
