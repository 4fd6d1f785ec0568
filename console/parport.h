// The real first parallel port, reached through libieee1284, behind the three PC-style registers
// 0x378 (data), 0x379 (status) and 0x37A (control).
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"

namespace platform {

// Opens and claims the first parallel port. On failure returns null and puts a message for the
// user into `error`.
std::unique_ptr<PortBackend> open_parallel_port(std::string& error);

}  // namespace platform
