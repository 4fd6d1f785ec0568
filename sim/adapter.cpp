#include "sim/adapter.h"

namespace sim {

std::uint8_t Adapter::status() {
  const std::uint64_t t = now();
  bool pin10 = (data & line_sda) != 0;  // the adapter's own SDA driver
  bool pin11 = true;                    // pulled up on an empty adapter
  for (Chip* c : chips) {
    pin10 = c->pin10(t) && pin10;
    pin11 = c->pin11(t) && pin11;
  }
  std::uint8_t s = 0;
  if (power) s |= status_power;
  if (pin10) s |= status_pin10;
  if (!pin11) s |= status_pin11_inv;
  return s;
}

std::uint8_t Adapter::in(std::uint16_t port) {
  switch (port) {
    case 0x378: return data;
    case 0x379: return status();
    case 0x37A: return control;
    default: return 0xFF;
  }
}

std::uint64_t Adapter::out(std::uint16_t port, std::uint8_t value) {
  const std::uint64_t t = now();
  if (port == 0x378)
    data = value;
  else if (port == 0x37A)
    control = value;
  else
    return t;
  for (Chip* c : chips) c->lines(t, data, control);
  if (watcher != nullptr) watcher->sample(t, data, control, status());
  return t;
}

}  // namespace sim
