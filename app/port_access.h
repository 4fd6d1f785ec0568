// What stands in the way of the user's access to a port before it is opened, for
// --check-adapter: the device node's owner, group and mode against the user's groups, and for the
// parallel port the kernel's ppdev driver loaded and the printer driver lp not holding the port.
// Each finding names its fix.
#pragma once

#include <string>
#include <vector>

#include "app/adapter_check.h"

namespace k40 {

// The findings for the device node `path` (missing, no read and write access and the group that
// would give it).
std::vector<AccessFinding> device_access(const std::string& path);
// The parallel port's findings: ppdev, lp, and the device node of `port` (parport0 when empty).
std::vector<AccessFinding> parport_access(const std::string& port);

}  // namespace k40
