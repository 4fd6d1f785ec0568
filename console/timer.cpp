// The PC interval timer (channel 0 with its control port) and interrupt vector 8, as far as the
// interrupt-timed delay uses them: a mode word on 0x43, a count as low then high byte on 0x40,
// then one interrupt every count periods of the 1.193182 MHz clock, delivered while the program
// waits in cpu_wait_irq. A count of 0 stands for 65536, as on the real timer. The periods count
// from the delays' pace when the count was loaded (console/platform.h), as a software-loop delay
// does, so that an interrupt-timed delay is paced as the others are.
#include <stdexcept>

#include "console/console.h"
#include "console/platform.h"

namespace {

struct Timer {
  bool expect_high = false;
  std::uint8_t low = 0;
  bool running = false;
  std::uint32_t period = 0;    // counts
  std::uint64_t start = 0;     // ns, where the periods count from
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
      timer.start = platform::delay_origin();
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
  const std::uint64_t from =
      timer.start + platform::timer_counts_ns(timer.delivered * timer.period);
  const std::uint64_t due =
      timer.start + platform::timer_counts_ns((timer.delivered + 1) * timer.period);
  platform::count_delay(due - from);
  platform::show_during_delay(from, due - from);
  platform::wait_delay(due);
  ++timer.delivered;
  ++platform::delay_stats().timer_irqs;
  if (timer.vector8 != nullptr) timer.vector8();
}
