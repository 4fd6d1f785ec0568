// The version every program prints, from the header that the build writes (cmake/version.cmake):
// the project's version, and the commit of the git checkout it was built from, if any.
#include "console/command_line.h"
#include "k40_version.h"

namespace platform {

std::string version_text(const std::string& program) {
  std::string s = program + " " + K40_VERSION;
  if (K40_COMMIT[0] != '\0') s += std::string(" (git ") + K40_COMMIT + ")";
  return s;
}

}  // namespace platform
