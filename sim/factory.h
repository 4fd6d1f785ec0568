// The factory content of a simulated pager: the 370 bytes of the editor's defaults in the layout
// of a configuration file.
#pragma once

#include "sim/pager.h"

namespace sim {

const PagerMemory& factory_content();

}  // namespace sim
