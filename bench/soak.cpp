// The soak: random keys through each personality (a million each unless told otherwise), on the
// virtual clock against the simulated pager, with every invariant of tests/support/invariants.h
// checked before every key. Each time the keys end the program (Esc then Y, or the key after a
// power error) it starts again from program_startvalues(), on a fresh pager with the next fault
// of the list below. Reports keys per second; exits with status 1 at the first broken invariant.
//
//   soak [KEYS [SEED]]
//
// Files that saves make go into a scratch directory that is removed at the end.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/keyrun.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;

// The pager of each start, in turn.
struct Fault {
  const char* name;
  bool sim::Faults::*flag;  // null: a sound pager
};
constexpr Fault faults[] = {
    {"none", nullptr},
    {"stuck-bits", &sim::Faults::stuck_bits},
    {"slow-write", &sim::Faults::slow_write},
    {"drop-out", &sim::Faults::drop_out},
    {"no-eeprom", &sim::Faults::no_eeprom},
    {"no-decoder", &sim::Faults::no_decoder},
    {"no-power", &sim::Faults::no_power},
};

struct Soaked {
  rig::RunCounts counts;
  double seconds = 0;
};

// One personality: `keys` random keys, drawn from rig::wild_keys(), one in 32 a raw BIOS code.
bool soak(rig::Personality who, unsigned long long keys, unsigned long long seed, Soaked& out) {
  rig::Rig r;
  sim::Pager pager;
  auto before_start = [&](unsigned long long start) {
    const Fault& f = faults[start % std::size(faults)];
    pager = sim::Pager{};
    pager.load(sim::factory_content());
    r.adapter.power = true;
    pager.attach(r.adapter);
    sim::Faults given;
    if (f.flag != nullptr) given.*f.flag = true;
    pager.apply(given);
  };
  std::mt19937_64 random(seed);
  const auto& alphabet = rig::wild_keys();
  const rig::KeySource source = [&](std::uint16_t& k) {
    if (out.counts.keys == keys) return false;
    const std::uint64_t x = random();
    k = (x & 31) == 0 ? static_cast<std::uint16_t>(x >> 16)
                      : alphabet[static_cast<std::size_t>((x >> 8) % alphabet.size())];
    return true;
  };
  const auto t0 = std::chrono::steady_clock::now();
  const std::string broken = rig::run_keys(who, r, pager, source, out.counts, before_start);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!broken.empty()) {
    std::fprintf(stderr, "soak: %s: %s (seed %llu)\n",
                 who == rig::Personality::editor ? "editor" : "array programmer", broken.c_str(),
                 seed);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const unsigned long long keys = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 40;

  const fs::path start = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / ("k40-soak-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  bool clean = true;
  for (rig::Personality who : {rig::Personality::editor, rig::Personality::programmer}) {
    Soaked s;
    clean = soak(who, keys, seed, s) && clean;
    std::printf(
        "%-16s %llu keys in %.1f s: %.0f keys/s, %llu starts, %llu writes with \"ok!\" "
        "checked against the pager\n",
        who == rig::Personality::editor ? "editor:" : "array programmer:", s.counts.keys, s.seconds,
        static_cast<double>(s.counts.keys) / s.seconds, s.counts.starts, s.counts.writes_ok);
  }

  fs::current_path(start);
  fs::remove_all(scratch);
  std::printf("soak: %s\n", clean ? "every invariant held before every key" : "FAILED");
  return clean ? 0 : 1;
}
