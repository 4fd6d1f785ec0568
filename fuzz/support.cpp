/*
 * Gives the fuzz targets a working directory, turns input bytes into keys and aborts the process
 * when an invariant breaks. initialize has to run first, since it sets the two paths that
 * InScratch and fail change to. run_keys then enters the scratch directory, attaches a pager with
 * the chosen faults to a fresh rig and feeds it from KeyBytes; a non-empty result goes to fail.
 * expect_sound works without the rig, on built files alone.
 */
#include "fuzz/support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/rig.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

fs::path start_directory, scratch_directory;

void remove_scratch() {
  std::error_code ec;
  fs::remove_all(scratch_directory, ec);
}

}  // namespace

void initialize(int* argc, char*** argv) {
  if (!scratch_directory.empty()) return;
  start_directory = fs::current_path();
  scratch_directory = fs::temp_directory_path() / ("k40-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(scratch_directory);
  std::atexit(remove_scratch);

  bool named = false;
  for (int i = 1; i < *argc; ++i)
    named = named || std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0;
  if (named) return;
  // Static because argv still points into these after the function returns.
  static std::vector<char*> args;
  static std::string prefix;
  prefix = "-artifact_prefix=" + start_directory.string() + "/";
  args.assign(*argv, *argv + *argc);
  args.push_back(prefix.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}

InScratch::InScratch() { fs::current_path(scratch_directory); }

InScratch::~InScratch() {
  // The directory itself stays, because the next input's constructor changes into it again.
  for (const auto& e : fs::directory_iterator(scratch_directory)) fs::remove_all(e.path());
  fs::current_path(start_directory);
}

void fail(const std::string& what) {
  std::error_code ec;
  // The error_code form does not throw when the directory change fails, so the message below is
  // still printed.
  fs::current_path(start_directory, ec);
  std::fprintf(stderr, "k40 fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

bool KeyBytes::next(std::uint16_t& key) {
  if (p_ == end_) return false;
  const std::uint8_t b = *p_++;
  if (b < 0x80) {
    key = platform::ascii_key(static_cast<char>(b));
  } else if (b < 0xF0) {
    const auto& special = rig::special_keys();
    // With 20 special keys, for example, byte 0x95 is entry 21, which wraps to entry 1.
    key = special[static_cast<std::size_t>(b - 0x80) % special.size()];
  } else {
    std::uint16_t code = 0;
    // Bytes 1C 0D give 0x1C0D; input that ends after 1C gives 0x001C, and with no byte left the
    // key is 0.
    for (int i = 0; i < 2 && p_ != end_; ++i) code = static_cast<std::uint16_t>(code << 8 | *p_++);
    key = code;
  }
  return true;
}

void run_keys(rig::Personality who, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t chosen = data[0];
  sim::Faults faults;
  // For example, 0x11 gives no power together with a slow write.
  if (chosen < 0x40) {
    faults.no_power = (chosen & 0x01) != 0;
    faults.no_eeprom = (chosen & 0x02) != 0;
    faults.no_decoder = (chosen & 0x04) != 0;
    faults.stuck_bits = (chosen & 0x08) != 0;
    faults.slow_write = (chosen & 0x10) != 0;
    faults.drop_out = (chosen & 0x20) != 0;
  }
  // Declared first, so destroyed last: the rig and the pager are gone before the directory is
  // emptied.
  InScratch here;
  rig::Rig r;
  sim::Pager pager;
  pager.load(sim::factory_content());
  pager.attach(r.adapter);
  pager.apply(faults);
  KeyBytes keys(data + 1, size - 1);
  const rig::KeySource source = [&keys](std::uint16_t& k) { return keys.next(k); };
  rig::RunCounts counts;
  const std::string broken = rig::run_keys(who, r, pager, source, counts);
  if (!broken.empty()) fail(broken);
}

void expect_sound(const cfgtext::Built& built, const std::string& what) {
  if (!built.ok) {
    if (built.error.empty()) fail(what + " refused without a reason");
    return;
  }
  const cfgtext::Checks checks = cfgtext::check(built.file);
  if (!checks.passed()) {
    const std::vector<std::string> found = cfgtext::findings(checks);
    fail(what + " built a file that fails the checks: " + (found.empty() ? "?" : found.front()));
  }
  const cfgtext::Built again = cfgtext::from_toml(cfgtext::to_toml(built.file), "show");
  if (!again.ok) fail(what + ": import refuses what show prints of its file: " + again.error);
  if (again.file != built.file) fail(what + ": show and import again give other bytes");
}

}  // namespace fuzz
