#include "DELAY/delay.h"

std::uint8_t syncdelay = 0;
volatile std::uint8_t irqdelay = 0;
isr_t timeofdayadr = nullptr;

namespace {
// Software-loop passes per millisecond for "High 1", "Speed 2", "Speed 3", "Speed 4", "Low 5";
// 0 selects the interval timer ("Interrupt").
constexpr std::uint16_t speed_of[6] = {4000, 8000, 16000, 32000, 64000, 0};
}  // namespace

void intdelay() {
  irqdelay = 1;
  port_out(0x20, 0x20);  // end of interrupt
}

void delayusingrtc(std::uint8_t cntregh, std::uint8_t cntregl) {
  const std::uint32_t count = static_cast<std::uint32_t>(cntregh) * 256u + cntregl;
  const std::uint16_t speed = syncdelay <= 5 ? speed_of[syncdelay] : speed_of[0];
  if (speed != 0) {
    // The division comes first, so the factor is a whole number.
    std::uint32_t l = count * (speed / 1193u);
    cpu_delay_loop(l);
    return;
  }
  timeofdayadr = irq_getvect(8);
  port_out(0x43, 0x36);  // channel 0, low then high byte, square wave, binary
  irq_setvect(8, intdelay);
  irqdelay = 0;
  port_out(0x40, cntregl);
  port_out(0x40, cntregh);
  while (irqdelay == 0) cpu_wait_irq();
  port_out(0x43, 0x36);
  irq_setvect(8, timeofdayadr);
  port_out(0x40, 0xFF);  // let the timer run on with 0xFFFF
  port_out(0x40, 0xFF);
}

void delay_startvalues() {
  syncdelay = 0;
  irqdelay = 0;
  timeofdayadr = nullptr;
}
