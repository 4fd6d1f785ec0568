// The factory content of a simulated pager: the memory image and the decoder arrays that the
// editor builds from its defaults. Header only, since it calls the editor itself; programs that
// include it link the editor. Afterwards every program-wide variable is back at its program-start
// value.
#pragma once

#include <cstring>

#include "40VK/config.h"
#include "40VK/editor.h"
#include "40VK/image.h"
#include "sim/pager.h"

namespace sim {

inline PagerMemory factory_content() {
  initram();
  deflt5001warray3();
  (void)conv_databufout();  // the defaults hold no address fault
  PagerMemory m{};
  std::memcpy(m.data(), databufout, 256);
  std::memcpy(m.data() + 256, warray1, 38);
  std::memcpy(m.data() + 294, warray2, 38);
  std::memcpy(m.data() + 332, warray3, 38);
  program_startvalues();
  return m;
}

}  // namespace sim
