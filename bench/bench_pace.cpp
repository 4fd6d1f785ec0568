// How closely a transfer keeps the pace of its delays on the machine's own clock, and what it costs
// the processor: F1 (the write with its read-back) and F2 (the read) against the simulated pager at
// each "Program speed", and the processor time of a page change in the editor's terminal.
//
//   bench_pace [RUNS]    (RUNS 0: the page change alone)
//
// For each speed and transfer, the median of RUNS runs (5 unless told otherwise) of
//   wall / delays   the transfer's length over the sum of its delays' lengths (1 is the ideal);
//   cpu / wall      the processor time over the transfer's length;
//   cpu / floor     the processor time over what the waits must spin at least: each delay's
//                   length up to spin_threshold_ns, below which a wait cannot sleep.
// The sum and the floor are counted by the delays themselves (platform::DelayStats) as the drivers
// ask for them, in the very runs measured. A page change is PgDn or PgUp in the editor, drawn by
// the ncursesw terminal front end on a pseudo-terminal, with its processor time and the bytes
// that reach the terminal.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/k40eedi.h"
#include "40VK/sequence.h"
#include "DELAY/delay.h"
#include "app/program.h"
#include "console/keys.h"
#include "console/platform.h"
#include "console/terminal.h"
#include "sim/factory.h"
#include "sim/pager.h"
#include "tests/support/rig.h"

namespace {

double seconds_of(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void no_report(std::uint8_t) {}
void write_and_verify() { (void)seq_write(no_report); }
void read_pager() { (void)seq_read(no_report); }

struct Figures {
  double wall_per_delays, cpu_per_wall, cpu_per_floor, delays_s;
};

// `runs` runs of `transfer` at `speed` on the real clock, with the editor's defaults as the
// configuration and a pager with the factory content.
Figures measure(void (*transfer)(), std::uint8_t speed, int runs) {
  std::vector<double> wall_ratio, cpu_wall, cpu_floor;
  double delays_s = 0;
  for (int i = 0; i < runs; ++i) {
    rig::Rig r;
    platform::RealClock clock;
    platform::install(&r.keys, &r.adapter, &clock);
    sim::Pager pager;
    pager.load(sim::factory_content());
    pager.attach(r.adapter);
    initram();
    syncdelay = speed;
    platform::delay_stats() = platform::DelayStats{};
    const double w0 = seconds_of(CLOCK_MONOTONIC), c0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
    transfer();
    const double wall = seconds_of(CLOCK_MONOTONIC) - w0;
    const double cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - c0;
    const auto& stats = platform::delay_stats();
    delays_s = static_cast<double>(stats.delay_ns) * 1e-9;
    wall_ratio.push_back(wall / delays_s);
    cpu_wall.push_back(cpu / wall);
    cpu_floor.push_back(cpu / (static_cast<double>(stats.spin_ns) * 1e-9));
  }
  return {median(wall_ratio), median(cpu_wall), median(cpu_floor), delays_s};
}

// The editor's keys for the page changes: PgDn to page 3 and PgUp back to page 1, `changes` in
// all, then Esc and Y. Each key waits until the terminal has shown the last frame, as a user
// would, and the front end counts the frames.
class PageKeys : public platform::Frontend {
 public:
  PageKeys(platform::Frontend& terminal, int changes) : terminal_(terminal), left_(changes) {}
  std::uint16_t read_key() override {
    if (left_ == 0) return exit_keys_++ == 0 ? key::esc : platform::ascii_key('Y');
    --left_;
    const bool down = (step_++ / 2) % 2 == 0;  // 1 -> 2 -> 3 -> 2 -> 1 -> ...
    return down ? key::pgdn : key::pgup;
  }
  bool key_ready() override { return false; }
  void present() override { terminal_.present(); }

 private:
  platform::Frontend& terminal_;
  int left_;
  int step_ = 0;
  int exit_keys_ = 0;
};

// What the terminal receives, drained from the pseudo-terminal's other side.
struct Drain {
  int fd;
  std::atomic<bool> done{false};
  std::atomic<long> bytes{0};
  void run() {
    char buf[65536];
    while (!done) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      bytes += n;
    }
  }
};

// The processor time of one page change in the editor, drawn on a pseudo-terminal of 80 x 25.
bool page_change(int changes) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::perror("bench_pace: cannot open a pseudo-terminal");
    return false;
  }
  std::fflush(stdout);
  const int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  setenv("TERM", "xterm-256color", 1);
  Drain drain{master};
  std::thread reader([&] { drain.run(); });
  double cpu = 0;
  long bytes = 0;
  {
    rig::Rig r;
    std::unique_ptr<platform::Frontend> terminal = platform::open_terminal();
    PageKeys keys(*terminal, changes);
    platform::install(&keys, &r.adapter, &r.clock);
    const double c0 = seconds_of(CLOCK_THREAD_CPUTIME_ID);
    const long b0 = drain.bytes;
    k40eedi();
    cpu = seconds_of(CLOCK_THREAD_CPUTIME_ID) - c0;
    bytes = drain.bytes - b0;
    platform::install(nullptr, nullptr, nullptr);
  }
  std::fflush(stdout);
  usleep(100000);
  drain.done = true;
  reader.join();
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);
  close(slave);
  close(master);
  std::printf("page change: %.3f ms of CPU, %.0f bytes to the terminal (the mean of %d, "
              "with the editor's start and end)\n",
              cpu * 1e3 / changes, static_cast<double>(bytes) / changes, changes);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 5;
  const char* const speeds[6] = {"High 1", "Speed 2", "Speed 3", "Speed 4", "Low 5", "Interrupt"};
  std::printf("spin threshold %.0f us, median of %d runs\n",
              static_cast<double>(platform::spin_threshold_ns) * 1e-3, runs);
  std::printf("%-10s %-3s %9s %13s %10s %12s\n", "speed", "", "delays s", "wall / delays",
              "cpu / wall", "cpu / floor");
  for (std::uint8_t speed = 0; runs > 0 && speed < 6; ++speed) {
    const struct { const char* name; void (*run)(); } transfers[] = {
        {"F1", write_and_verify}, {"F2", read_pager}};
    for (const auto& t : transfers) {
      const Figures f = measure(t.run, speed, runs);
      std::printf("%-10s %-3s %9.4f %13.4f %10.3f %12.3f\n", speeds[speed], t.name, f.delays_s,
                  f.wall_per_delays, f.cpu_per_wall, f.cpu_per_floor);
      std::fflush(stdout);
    }
  }
  return page_change(400) ? 0 : 1;
}
