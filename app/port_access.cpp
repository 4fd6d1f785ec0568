// The access checks before a port is opened (app/port_access.h).
#include "app/port_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace k40 {

namespace {

// A loaded module has a directory under /sys/module. The error_code overload keeps exists() from
// throwing, so a path that cannot be examined counts as not loaded.
bool module_loaded(const char* name) {
  std::error_code e;
  return std::filesystem::exists(std::filesystem::path("/sys/module") / name, e);
}

// The effective group is tested first because getgroups() need not include it. The first
// getgroups() call only returns the count that sizes the vector.
bool in_group(gid_t gid) {
  if (getegid() == gid) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  if (getgroups(n, groups.data()) < 0) return false;
  for (const gid_t g : groups)
    if (g == gid) return true;
  return false;
}

// A group id without an entry in the group database is shown as its number.
std::string group_name(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

}  // namespace

std::vector<AccessFinding> device_access(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return {{path + " does not exist (" + std::strerror(errno) + ")",
             "connect the adapter, or load its kernel driver"}};
  if (::access(path.c_str(), R_OK | W_OK) == 0) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const std::string group = group_name(st.st_gid);
  const std::string owned = path + " (owner " + std::to_string(st.st_uid) + ", group " + group +
                            ", mode " + mode + ")";
  // Joining the group helps only if its bits grant both read and write. With mode 0660 and a user
  // outside the group, adduser is advised; with 0600, or for a member still refused, the udev rule
  // below is.
  if ((st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) != 0 && !in_group(st.st_gid))
    return {{owned + " is for the group " + group + ", which you are not in",
             "sudo adduser \"$USER\" " + group + ", then log in again"}};
  return {{owned + " may not be read and written by you",
           "install the package's udev rule (or copy it to /etc/udev/rules.d/), then plug the "
           "adapter in again"}};
}

// Findings add up rather than stopping at the first, with ppdev ahead of the device node, since a
// missing module can be why the node is missing.
std::vector<AccessFinding> parport_access(const std::string& port) {
  std::vector<AccessFinding> v;
  if (!module_loaded("ppdev"))
    v.push_back({"the kernel module ppdev is not loaded, so no parallel port has a device",
                 "sudo modprobe parport_pc ppdev"});
  if (module_loaded("lp"))
    v.push_back({"the printer driver lp is loaded and holds the parallel ports it finds",
                 "sudo modprobe -r lp (and leave it out of /etc/modules)"});
  const std::string name = port.empty() ? "parport0" : port;
  // rfind() from position 0 tests for the prefix alone: "parport1" becomes "/dev/parport1", while
  // "/dev/parport1" stays as it is.
  const std::string path = name.rfind("/dev/", 0) == 0 ? name : "/dev/" + name;
  for (AccessFinding& f : device_access(path)) v.push_back(std::move(f));
  return v;
}

}  // namespace k40
