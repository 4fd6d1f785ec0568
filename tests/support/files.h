// A file's bytes as a test reads and writes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace rig {

// The whole file; empty when it cannot be read.
inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Creates or replaces the file with exactly these bytes.
inline void write_bytes(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace rig
