// The register latch of every adapter (console/latch.h).
#include "console/latch.h"

namespace platform {

std::uint8_t LatchedPort::in(std::uint16_t reg) {
  switch (reg) {
    case adapter::data_register: return data;
    case adapter::control_register: return control;
    case adapter::status_register: return read_status();
    default: return 0xFF;
  }
}

std::uint64_t LatchedPort::out(std::uint16_t reg, std::uint8_t value) {
  std::uint8_t* latch = reg == adapter::data_register      ? &data
                        : reg == adapter::control_register ? &control
                                                           : nullptr;
  if (latch == nullptr) return follow(reg, 0);
  const auto changed = static_cast<std::uint8_t>(*latch ^ value);
  *latch = value;
  return follow(reg, changed);
}

}  // namespace platform
