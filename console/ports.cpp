// Port byte I/O: the parallel port's three registers go to the installed port backend, the
// interval timer's and the interrupt controller's ports to the emulated timer. A stop asked for
// from outside (console/stop.h) is taken before a write, so that no line changes after it but
// those that bring the adapter to rest. A write to the parallel port is a line change, from which
// the next delay counts (console/platform.h).
#include "console/adapter_lines.h"
#include "console/batch.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/stop.h"

std::uint8_t port_in(std::uint16_t port) {
  if (!adapter::is_register(port)) return 0xFF;  // an unused port reads as a floating bus
  const std::uint8_t value = platform::port().in(port);
  if (port != adapter::status_register) return value;
  platform::batch_note_read(port);
  // A batch's recording run has no inputs (console/batch.h).
  return platform::batch_run() == platform::BatchRun::recording ? 0 : value;
}

void port_out(std::uint16_t port, std::uint8_t value) {
  platform::check_stop();
  if (adapter::is_register(port)) {
    // First, so that a batch's second run that parts from the first drives nothing.
    platform::batch_note_write(port, value);
    platform::note_line_change(platform::port().out(port, value));
  } else {
    platform::timer_out(port, value);
  }
}

void port_batched(void (*routine)(void*), void* context) {
  platform::port().batch(routine, context);
}

void port_nocut() { platform::batch_note_nocut(); }
void port_cutok() { platform::batch_note_cutok(); }
