// program_startvalues() must put every program-wide variable of the core back to its value at
// program start. The test finds the variables itself, from the symbol tables of the core
// libraries, so that a variable added later without a reset makes it fail.
#include <cxxabi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "40VK/editor.h"
#include "app/program.h"

namespace {

// One object of a symbol table: the translation unit it belongs to (its file symbol), its
// (mangled) name and its size.
struct Object {
  std::string unit, name;
  std::uint64_t size = 0;
  bool operator<(const Object& o) const {
    return std::tie(unit, name, size) < std::tie(o.unit, o.name, o.size);
  }
};

std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

// The writable data objects (.data and .bss, not the read-only relocated data) that
// `objdump -t` lists for `file`, with their addresses in that file.
std::map<Object, std::uint64_t> writable_objects(const std::string& file) {
  std::map<Object, std::uint64_t> objects;
  std::istringstream in(command_output(std::string(K40_OBJDUMP) + " -t '" + file + "'"));
  std::string line, unit;
  while (std::getline(in, line)) {
    // "<address> <flags, 7 columns> <section>\t<size> <name>"
    if (line.size() < 26 || line.find('\t') == std::string::npos) continue;
    std::istringstream fields(line.substr(0, line.find('\t')));
    std::string address;
    fields >> address;
    const std::string flags = line.substr(address.size() + 1, 7);
    std::string section;
    std::istringstream(line.substr(address.size() + 8)) >> section;
    std::istringstream rest(line.substr(line.find('\t') + 1));
    std::string size, name;
    rest >> size >> name;
    if (flags[6] == 'f') {  // a file symbol opens the next translation unit's local symbols
      unit = name;
      continue;
    }
    if (flags[6] != 'O') continue;
    if (name.rfind("__odr_asan", 0) == 0) continue;  // AddressSanitizer's own marks, not ours
    const bool writable = (section.rfind(".data", 0) == 0 && section.rfind(".data.rel.ro", 0) != 0) ||
                          section.rfind(".bss", 0) == 0;
    if (!writable) continue;
    const bool local = flags[0] == 'l';
    objects[{local ? unit : "", name, std::stoull(size, nullptr, 16)}] =
        std::stoull(address, nullptr, 16);
  }
  return objects;
}

std::string demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 ? d.get() : name;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(s);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// clang's AddressSanitizer counts the red zone behind each object into the object's size.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K40_SIZES_WITH_RED_ZONES 1
#endif
#endif

TEST(ProgramStartValues, PutsEveryVariableOfTheCoreBackToItsValueAtProgramStart) {
#ifdef K40_SIZES_WITH_RED_ZONES
  GTEST_SKIP() << "the symbol table's sizes include AddressSanitizer's red zones";
#endif
  // The core's objects, from its libraries.
  std::set<Object> core;
  for (const std::string& library : split(K40_CORE_LIBRARIES, ':'))
    for (const auto& [object, address] : writable_objects(library)) core.insert(object);

  // Where they are in this program: its own symbol table, moved to where it was loaded.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const auto here = writable_objects(self);
  const auto keycode_entry = here.find({"", "keycode", sizeof keycode});
  ASSERT_NE(keycode_entry, here.end()) << "no keycode in this program's symbol table";
  const std::uintptr_t load_offset =
      reinterpret_cast<std::uintptr_t>(&keycode) - keycode_entry->second;

  struct Variable {
    std::string name;
    std::uint8_t* at;
    std::vector<std::uint8_t> start;
  };
  std::vector<Variable> variables;
  for (const Object& object : core) {
    const auto entry = here.find(object);
    if (entry == here.end()) continue;  // not linked into this program
    auto* at = reinterpret_cast<std::uint8_t*>(entry->second + load_offset);
    variables.push_back({demangled(object.name), at, {at, at + object.size}});
  }
  // The search must have found the variables of every layer; otherwise it would pass by finding
  // nothing. (Those in unnamed namespaces are found the same way; the core has none just now.)
  std::set<std::string> found;
  for (const Variable& v : variables) found.insert(v.name);
  for (const char* name : {"keycode", "commode", "databufin", "warray3", "syncdelay", "xmode",
                           "filename", "pubbox"})
    EXPECT_TRUE(found.count(name)) << name << " was not found";

  for (Variable& v : variables) std::memset(v.at, 0x5A, v.start.size());
  program_startvalues();
  for (const Variable& v : variables)
    EXPECT_EQ(std::vector<std::uint8_t>(v.at, v.at + v.start.size()), v.start)
        << v.name << " is not put back by program_startvalues()";
}

}  // namespace
