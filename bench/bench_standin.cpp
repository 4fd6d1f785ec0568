// How closely a transfer through each back end's stand-in keeps the pace of its delays, and what
// it costs the host: build/k40eedi's --write (F1, the write with its read-back) and --read (F2)
// on the stand-in of the back end's library. The FT232H's stand-in runs the commands on a device
// clock with the chip's buffers, latency timer and round trip of 250 us per transfer; the GPIO
// chip's and the parallel port's are timed by the host, as the real ones are.
//
//   bench_standin [BACKEND [RUNS]]   BACKEND ftdi (the default), gpio or parport
//
// For "Speed 3" and "Interrupt" and each transfer, the median of RUNS runs (3 unless told
// otherwise) of
//   device / delays  the FT232H's device time from the adapter's set-up to its last command over
//                    the sum of the transfer's delays (1 is the ideal; "-" for the other back ends);
//   wall / delays    the program's whole run over the same sum;
//   cpu / wall       the program's processor time (user and system) over its run;
//   transfers        the FT232H's USB writes of the run.
// The delays' sum is what the drivers ask for, counted by the delays themselves
// (platform::DelayStats) in the same batch command run in this process on the simulated pager.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/backup.h"
#include "app/batch.h"
#include "app/batch_run.h"
#include "console/platform.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/rig.h"

extern char** environ;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The sum of the delays that build/k40eedi's batch command `o` asks for, in seconds: the same
// command in this process on the simulated pager, on a clock that advances instead of waiting,
// its write with the read of the backup that the program takes (into `backups`).
double delay_sum(const k40::BatchOptions& o, const std::string& backups) {
  k40::FolderKeeper keeper(backups, "k40eedi", "bench");
  platform::install_backup_keeper(&keeper);
  rig::Rig r;
  sim::Pager pager;
  pager.load(sim::factory_content());
  pager.attach(r.adapter);
  platform::delay_stats() = platform::DelayStats{};
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = k40::run_batch(o, "k40eedi", out, err, false);
  platform::install_backup_keeper(nullptr);
  std::fclose(out);
  std::fclose(err);
  if (status != 0) return 0;
  return static_cast<double>(platform::delay_stats().delay_ns) * 1e-9;
}

std::map<std::string, double> read_stats(const std::string& path) {
  std::map<std::string, double> m;
  std::ifstream in(path);
  std::string key;
  double v = 0;
  while (in >> key >> v) m[key] = v;
  return m;
}

// Runs `args` with `env` added to the environment; false when it did not end with status 0.
bool run(const std::vector<std::string>& args, const std::vector<std::string>& env, double& wall,
         double& cpu) {
  std::vector<std::string> all = env;
  for (char** e = environ; *e != nullptr; ++e) all.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (auto& s : all) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const double w0 = monotonic();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return false;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return false;
  wall = monotonic() - w0;
  cpu = seconds(ru.ru_utime) + seconds(ru.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A back end of the benchmark: its --port and what its stand-in needs beside the pager.
struct Backend {
  const char* name;
  std::vector<std::string> port;
  std::vector<std::string> settings;
  bool device_timed;
};

}  // namespace

int main(int argc, char* argv[]) {
  const std::string backend = argc > 1 ? argv[1] : "ftdi";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const Backend backends[] = {
      {"ftdi", {"--port", "ftdi"}, {"K40_STANDIN_PORTS=", "K40_GPIO_CHIPS="}, true},
      {"gpio", {"--port", "gpio"}, {"K40_STANDIN_PORTS=", "K40_FTDI_DEVICES="}, false},
      {"parport", {}, {"K40_FTDI_DEVICES=", "K40_GPIO_CHIPS="}, false},
  };
  const Backend* b = nullptr;
  for (const Backend& candidate : backends)
    if (backend == candidate.name) b = &candidate;
  if (b == nullptr || runs < 1) {
    std::fprintf(stderr, "usage: bench_standin [ftdi|gpio|parport [RUNS]]\n");
    return 2;
  }
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  std::string build(self);
  build.erase(build.rfind('/'));
  char dir_template[] = "/tmp/bench_standin.XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  const std::string work(dir);
  const std::string cfg = work + "/image.cfg", pager = work + "/pager.bin";
  const std::string stats = work + "/stats", read_cfg = work + "/read.cfg";
  // The program's backups go to the scratch folder, never under $HOME.
  const std::string backups = work + "/state/k40eedi/backups";
  setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);
  double wall = 0, cpu = 0;
  if (!run({build + "/k40eedi-sim", "--fast", "--pager", work + "/factory.bin", "--read", cfg}, {},
           wall, cpu)) {
    std::fprintf(stderr, "bench_standin: the simulator's read failed\n");
    return 1;
  }
  std::vector<std::string> env = {"LD_PRELOAD=" + build + "/libieee1284-standin.so " + build +
                                       "/libftdi1-standin.so " + build + "/libgpiod-standin.so",
                                   "K40_STANDIN_PAGER=" + pager, "K40_FTDI_STATS=" + stats};
  env.insert(env.end(), b->settings.begin(), b->settings.end());
  struct Speed {
    const char* name;
  };
  struct Transfer {
    const char* name;
    bool write;
    std::vector<std::string> args;
  };
  const Speed speeds[] = {{"Speed 3"}, {"Interrupt"}};
  const Transfer transfers[] = {{"F1 write", true, {"--write", cfg}},
                                {"F2 read", false, {"--read", read_cfg}}};
  std::printf("%-10s %-9s %9s %15s %13s %10s %10s\n", "speed", "transfer", "delays s",
              "device/delays", "wall/delays", "cpu/wall", "transfers");
  for (const Speed& s : speeds)
    for (const Transfer& t : transfers) {
      k40::BatchOptions o;
      o.speed = s.name;
      (t.write ? o.write : o.read) = t.write ? cfg : read_cfg;
      std::remove(read_cfg.c_str());
      const double delays = delay_sum(o, backups);
      if (delays == 0) {
        std::fprintf(stderr, "bench_standin: the %s at %s failed in this process\n", t.name, s.name);
        return 1;
      }
      std::vector<double> device_ratio, wall_ratio, cpu_wall, writes;
      for (int i = 0; i < runs; ++i) {
        std::remove(read_cfg.c_str());
        std::remove(pager.c_str());
        std::vector<std::string> args = {build + "/k40eedi"};
        args.insert(args.end(), b->port.begin(), b->port.end());
        args.insert(args.end(), {"--speed", s.name});
        args.insert(args.end(), t.args.begin(), t.args.end());
        if (!run(args, env, wall, cpu)) {
          std::fprintf(stderr, "bench_standin: k40eedi %s at %s failed\n", t.name, s.name);
          return 1;
        }
        auto m = read_stats(stats);
        device_ratio.push_back(m["device_ns"] * 1e-9 / delays);
        wall_ratio.push_back(wall / delays);
        cpu_wall.push_back(cpu / wall);
        writes.push_back(m["transfers"]);
      }
      if (b->device_timed)
        std::printf("%-10s %-9s %9.3f %15.4f %13.4f %9.2f%% %10.0f\n", s.name, t.name, delays,
                    median(device_ratio), median(wall_ratio), 100 * median(cpu_wall),
                    median(writes));
      else
        std::printf("%-10s %-9s %9.3f %15s %13.4f %9.2f%% %10s\n", s.name, t.name, delays, "-",
                    median(wall_ratio), 100 * median(cpu_wall), "-");
    }
  for (const char* f : {"/image.cfg", "/pager.bin", "/stats", "/read.cfg", "/factory.bin"})
    std::remove((work + f).c_str());
  std::filesystem::remove_all(work + "/state");
  rmdir(dir);
  return 0;
}
