// The parallel ports that libieee1284 finds, and the one the program drives, behind the three
// PC-style registers 0x378 (data), 0x379 (status) and 0x37A (control).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/platform.h"

namespace platform {

struct ParallelPortInfo {
  std::string name;        // libieee1284's name for it: parport0, parport1, ...
  unsigned long base = 0;  // the base address; 0 where the port has none
  std::string device;      // its device file (/dev/parport0); empty where it has none
};

// The ports that the kernel lists among those libieee1284 finds, in its order. Returns an empty
// string, or the message when libieee1284 could not look; an empty list is no error.
std::string find_parallel_ports(std::vector<ParallelPortInfo>& ports);

// The port used when none is named: the one at 0x378 where there is one, else the first listed.
// -1 for an empty list.
int default_parallel_port(const std::vector<ParallelPortInfo>& ports);

// The ports as --list-ports shows them: one line each with the name, the base address and the
// device file, the default marked.
std::string describe_parallel_ports(const std::vector<ParallelPortInfo>& ports);

// Opens and claims the port called `name`, or the default port where `name` is empty. On failure
// returns null and puts a message for the user into `error`.
std::unique_ptr<PortBackend> open_parallel_port(const std::string& name, std::string& error);

}  // namespace platform
