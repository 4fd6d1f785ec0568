#include "sim/adapter.h"

namespace sim {

std::uint8_t Adapter::status() {
  const std::uint64_t t = now();
  bool pin10 = adapter::level_in(adapter::sda, data);  // the adapter's own SDA driver
  bool pin11 = true;  // pulled up on an empty adapter
  for (Chip* c : chips) {
    pin10 = c->pin10(t) && pin10;
    pin11 = c->pin11(t) && pin11;
  }
  return static_cast<std::uint8_t>(adapter::bit_for(adapter::power, power) |
                                   adapter::bit_for(adapter::sda_in, pin10 || sda_open) |
                                   adapter::bit_for(adapter::decoder_data, pin11));
}

std::uint8_t Adapter::in(std::uint16_t port) {
  if (bench != nullptr && !recording()) bench->at(now(), 0);
  return LatchedPort::in(port);
}

std::uint64_t Adapter::follow(std::uint16_t port, std::uint8_t changed) {
  const std::uint64_t t = now();
  if (recording()) return t;
  if (bench != nullptr) bench->at(t, port == adapter::data_register ? changed : 0);
  if (port != adapter::data_register && port != adapter::control_register) return t;
  for (Chip* c : chips) c->lines(t, data, control);
  if (watcher != nullptr) watcher->sample(t, data, control, status());
  return t;
}

void Adapter::batch(void (*routine)(void*), void* context) {
  platform::VirtualClock recording_clock;
  recording_clock.t = now();
  platform::BatchSide side;
  platform::run_batch(*this, side, routine, context, &recording_clock);
}

}  // namespace sim
