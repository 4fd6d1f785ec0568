// The configuration file: 370 bytes, the image followed by the three decoder arrays.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileStream;

extern char filename[43];
extern std::uint8_t filedigit;
// The typed name as the file system holds it (resolvename); the name a save or load uses.
extern char filepath[43];

std::uint8_t fileexist(const char* fnamestartadr);
std::uint8_t savefile(const char* fnamestartadr, const std::uint8_t* startadr, const char* mode,
                      std::uint8_t howmany);
// The bytes into a file already open (null: none could be opened), which is then closed; a count
// of 0 stands for 256. 1 when every byte was stored.
std::uint8_t savestream(FileStream* f, const std::uint8_t* startadr, std::uint8_t howmany);
std::uint8_t loadfile(const char* fnamestartadr, std::uint8_t* startadr, std::uint32_t offset,
                      std::uint16_t howmany);
void inputfilename();
// A typed name found on a file system whose names differ in letter case, one component at a time:
// a component that exists as typed is taken as it is, otherwise the one entry of its folder whose
// name matches it with ASCII letter case folded; with no such entry, or several, the component
// stays as typed (so that a load fails as for a missing file, and a new file gets the typed name).
// `resolved` receives at most `size` bytes; a name that does not fit is taken as typed.
void resolvename(const char* typed, char* resolved, std::size_t size);
void file_startvalues();
