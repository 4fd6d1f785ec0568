// program_startvalues() must put every program-wide variable of the core back to its value at
// program start. The test finds the variables itself, so that a variable added later without a
// reset makes it fail: the build links every object of the core's libraries (the layers it marks
// as the core) into this program, the linker's map of this program tells which input file each
// stretch of its writable data comes from, and the program's own symbol table names the objects
// in those stretches. An object there is a variable of the core only if the core's libraries
// define it themselves: the compiler's hidden helpers that it puts beside the core's data
// (DW.ref.__gxx_personality_v0, a weak pointer that any object of the program may bring and the
// linker keeps from the first) are not the core's, however the map places them. Objects are
// found by address, not by name or source file name, so two files of the same name (two
// state.cpp, two lines.cpp) or two variables of the same name in unnamed namespaces cannot be
// taken for one another.
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"

#include "tests/support/asan.h"
#ifdef K40_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(s);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

bool writable_section(const std::string& section) {
  return (section.rfind(".data", 0) == 0 && section.rfind(".data.rel.ro", 0) != 0) ||
         section.rfind(".bss", 0) == 0 || section == "COMMON";
}

// One stretch of the program's writable data as the linker placed it: where, how long, and the
// input file it came from ("libk40editor.a(state.cpp.o)" gives the archive libk40editor.a).
struct Stretch {
  std::uint64_t start = 0, size = 0;
  std::string archive;
};

std::string archive_of(const std::string& input) {
  const auto paren = input.find('(');
  return std::filesystem::path(paren == std::string::npos ? input : input.substr(0, paren))
      .filename()
      .string();
}

bool is_hex(const std::string& s, bool prefixed) {
  if (prefixed && s.rfind("0x", 0) != 0) return false;
  const std::string digits = prefixed ? s.substr(2) : s;
  return !digits.empty() && digits.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The writable input sections of a link map, as GNU ld writes it (" .bss  0xADDR  0xSIZE  FILE",
// a long section name on a line of its own before the numbers) or as lld does ("VMA LMA SIZE
// ALIGN  FILE:(.bss)").
std::vector<Stretch> writable_stretches(const std::string& map_file) {
  std::vector<Stretch> stretches;
  auto add = [&](const std::string& section, const std::string& start, const std::string& size,
                 const std::string& file) {
    if (writable_section(section) && std::stoull(size, nullptr, 16) > 0)
      stretches.push_back({std::stoull(start, nullptr, 16), std::stoull(size, nullptr, 16),
                           archive_of(file)});
  };
  std::ifstream in(map_file);
  bool in_map = false;
  std::string pending;  // a GNU section name whose numbers follow on the next line
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Linker script and memory map", 0) == 0 || line.find("VMA") != std::string::npos)
      in_map = true;  // GNU ld lists the discarded sections first
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    const std::string section = pending;
    pending.clear();
    if (!in_map || w.empty()) continue;
    const bool indented = line[0] == ' ';
    if (indented && w.size() == 1 && (w[0][0] == '.' || w[0] == "COMMON")) {
      pending = w[0];
    } else if (!section.empty() && w.size() >= 3 && is_hex(w[0], true) && is_hex(w[1], true)) {
      add(section, w[0].substr(2), w[1].substr(2), line.substr(line.find(w[2])));
    } else if (indented && w.size() >= 4 && (w[0][0] == '.' || w[0] == "COMMON") &&
               is_hex(w[1], true) && is_hex(w[2], true)) {
      const std::size_t file = line.find(w[3], line.find(w[2]) + w[2].size());
      add(w[0], w[1].substr(2), w[2].substr(2), line.substr(file));
    } else if (w.size() == 5 && is_hex(w[0], false) && is_hex(w[1], false) &&
               is_hex(w[2], false) && w[4].back() == ')' && w[4].find(":(") != std::string::npos) {
      const auto colon = w[4].rfind(":(");
      add(w[4].substr(colon + 2, w[4].size() - colon - 3), w[0], w[2], w[4].substr(0, colon));
    }
  }
  return stretches;
}

// One data object of a symbol table.
struct Object {
  std::string name;
  std::uint64_t address = 0, size = 0;
  bool local = false;   // static or in an unnamed namespace
  bool hidden = false;  // hidden visibility: the compiler's own, never asked for by the core
};

// The writable data objects (.data and .bss, not the read-only relocated data) that `objdump -t`
// lists for `file`, a program or an archive.
std::vector<Object> writable_objects(const std::string& file) {
  std::vector<Object> objects;
  std::istringstream in(command_output(std::string(K40_OBJDUMP) + " -tC '" + file + "'"));
  for (std::string line; std::getline(in, line);) {
    // "<address> <flags, 7 columns> <section>\t<size> <name>"
    const auto tab = line.find('\t');
    if (line.size() < 26 || tab == std::string::npos) continue;
    std::istringstream fields(line.substr(0, tab));
    std::string address;
    fields >> address;
    const std::string flags = line.substr(address.size() + 1, 7);
    std::string section;
    std::istringstream(line.substr(address.size() + 8)) >> section;
    std::istringstream rest(line.substr(tab + 1));
    std::string size;
    rest >> size;
    std::string name;
    std::getline(rest >> std::ws, name);
    if (flags[6] != 'O' || !writable_section(section)) continue;
    const std::string hidden_mark = ".hidden ";
    const bool hidden = name.rfind(hidden_mark, 0) == 0;
    if (hidden) name.erase(0, hidden_mark.size());
    // A name that begins with '_' at global scope belongs to the implementation: the compiler's
    // and the sanitizers' own data (__odr_asan_gen_*, ___asan_gen_*, __unnamed_*), not ours.
    if (name.rfind('_', 0) == 0) continue;
    objects.push_back({name, std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16),
                       flags[0] == 'l', hidden});
  }
  return objects;
}

// How far this program was moved from its link addresses when it was loaded.
std::uintptr_t load_offset() {
  std::uintptr_t offset = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        *static_cast<std::uintptr_t*>(out) = info->dlpi_addr;
        return 1;  // the first entry is the program itself
      },
      &offset);
  return offset;
}

// The bytes of an object that belong to the variable: clang's AddressSanitizer counts the red
// zone behind each global into the symbol's size, and the red zone is the part it poisons.
std::size_t variable_size(std::uint8_t* at, std::size_t symbol_size) {
#ifdef K40_ASAN
  if (void* poisoned = __asan_region_is_poisoned(at, symbol_size))
    return static_cast<std::size_t>(static_cast<std::uint8_t*>(poisoned) - at);
#else
  (void)at;
#endif
  return symbol_size;
}

TEST(ProgramStartValues, PutsEveryVariableOfTheCoreBackToItsValueAtProgramStart) {
  const std::vector<std::string> libraries = split(K40_CORE_LIBRARIES, ':');
  ASSERT_FALSE(libraries.empty()) << "the build names no core library";
  std::set<std::string> core;
  // The names of the variables that the core's libraries define.
  std::set<std::string> defined;
  for (const std::string& library : libraries) {
    core.insert(std::filesystem::path(library).filename().string());
    for (const Object& object : writable_objects(library))
      if (!object.hidden) defined.insert(object.name);
  }
  ASSERT_FALSE(defined.empty()) << "objdump found no variable in " << K40_CORE_LIBRARIES;

  const std::vector<Stretch> stretches = writable_stretches(K40_LINK_MAP);
  ASSERT_FALSE(stretches.empty()) << "no writable data in the linker's map " << K40_LINK_MAP;
  std::map<std::uint64_t, Stretch> by_start;
  for (const Stretch& s : stretches) by_start[s.start] = s;
  auto archive_at = [&](std::uint64_t address) -> std::string {
    auto it = by_start.upper_bound(address);
    if (it == by_start.begin()) return {};
    --it;
    return address < it->second.start + it->second.size ? it->second.archive : std::string();
  };

  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::uintptr_t offset = load_offset();

  struct Variable {
    std::string name, library;
    std::uint8_t* at;
    std::vector<std::uint8_t> start;
  };
  std::vector<Variable> variables;
  std::map<std::string, int> per_library;
  for (const Object& object : writable_objects(self)) {
    const std::string library = archive_at(object.address);
    if (object.size == 0 || object.hidden || core.count(library) == 0 ||
        defined.count(object.name) == 0)
      continue;
    auto* at = reinterpret_cast<std::uint8_t*>(object.address + offset);
    const std::size_t size = variable_size(at, object.size);
    variables.push_back({object.name, library, at, {at, at + size}});
    ++per_library[library];
  }
  // The search must have found variables in every core library; otherwise it would pass by
  // finding nothing. Those of unnamed namespaces and static ones are found the same way
  // (the object map marks them local), though the core has none just now.
  for (const std::string& library : core)
    EXPECT_GT(per_library[library], 0) << "no variable of " << library << " was found";

  for (Variable& v : variables) std::memset(v.at, 0x5A, v.start.size());
  program_startvalues();
  for (const Variable& v : variables)
    EXPECT_EQ(std::vector<std::uint8_t>(v.at, v.at + v.start.size()), v.start)
        << v.name << " (" << v.library << ") is not put back by program_startvalues()";
}

}  // namespace
