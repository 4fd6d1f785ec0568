// The PC interval timer (channel 0 with its control port) and interrupt vector 8, as far as the
// interrupt-timed delay uses them: a mode word on 0x43, a count as low then high byte on 0x40,
// then one interrupt every count periods of the 1.193182 MHz clock, delivered while the program
// waits in cpu_wait_irq. A count of 0 stands for 65536, as on the real timer.
#include <stdexcept>

#include "console/console.h"
#include "console/platform.h"

namespace {

struct Timer {
  bool expect_high = false;
  std::uint8_t low = 0;
  bool running = false;
  std::uint32_t period = 0;    // counts
  std::uint64_t start = 0;     // ns, when the count was loaded
  std::uint64_t delivered = 0; // interrupts since then
  isr_t vector8 = nullptr;
};

Timer timer;

}  // namespace

namespace platform {

void timer_out(std::uint16_t port, std::uint8_t value) {
  if (port == 0x43) {
    // Channel 0 with a new mode: it stops until a full count has been written.
    if ((value & 0xC0) == 0) {
      timer.running = false;
      timer.expect_high = false;
    }
  } else if (port == 0x40) {
    if (!timer.expect_high) {
      timer.low = value;
      timer.expect_high = true;
    } else {
      timer.expect_high = false;
      std::uint32_t count = timer.low | (static_cast<std::uint32_t>(value) << 8);
      timer.period = count == 0 ? 65536 : count;
      timer.start = platform::clock().now();
      timer.delivered = 0;
      timer.running = true;
    }
  }
  // 0x20 is the interrupt controller's end-of-interrupt command: nothing to do here.
}

void reset_timer() { timer = Timer{}; }

}  // namespace platform

isr_t irq_getvect(int vector) { return vector == 8 ? timer.vector8 : nullptr; }

void irq_setvect(int vector, isr_t handler) {
  if (vector == 8) timer.vector8 = handler;
}

void cpu_wait_irq() {
  if (!timer.running) throw std::logic_error("cpu_wait_irq: the interval timer is not running");
  const std::uint64_t due =
      timer.start + platform::timer_counts_ns((timer.delivered + 1) * timer.period);
  const std::uint64_t now = platform::clock().now();
  platform::show_during_delay(due > now ? due - now : 0);
  platform::wait_checked(due);
  ++timer.delivered;
  ++platform::delay_stats().timer_irqs;
  if (timer.vector8 != nullptr) timer.vector8();
}
