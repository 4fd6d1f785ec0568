// The table of back ends (ports/backends.h): the rows, each back end's operations where this
// build has its library, and the access checks they share.
#include "ports/backends.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/adapter_lines.h"

#if K40_PARPORT
#include "ports/parport.h"
#endif
#if K40_FTDI
#include "ports/ftdi.h"
#include "ports/ftdi_wiring.h"
#endif
#if K40_GPIO
#include "ports/gpio.h"
#include "ports/gpio_wiring.h"
#endif

namespace ports {

namespace {

// check_udev_rule searches these when its caller names no folders; one folder holding the rule is
// enough, so their order does not change the finding.
constexpr const char* rule_folders[] = {"/etc/udev/rules.d", "/usr/lib/udev/rules.d",
                                        "/lib/udev/rules.d"};

// A string shorter than the prefix compares unequal instead of throwing, and an empty prefix
// matches every string, which ftdi_access relies on to list a whole folder.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// "ftdi" and "ftdi:..." for the word "ftdi".
bool word_or_word_colon(const std::string& port, const char* word) {
  // The colon keeps longer words out: "ftdi:A1" matches "ftdi", "ftdix" does not. A bare "ftdi:"
  // matches too, and is left for the open to refuse.
  return port == word || starts_with(port, std::string(word) + ":");
}

// The entries of `folder` whose names begin with `prefix`, sorted, as `folder/NAME` or NAME.
std::vector<std::string> entries(const char* folder, const char* prefix, bool with_folder) {
  std::vector<std::string> found;
  // With the error code passed in, a folder that is missing or cannot be opened gives an empty
  // list instead of an exception.
  std::error_code e;
  for (const auto& entry : std::filesystem::directory_iterator(folder, e)) {
    const std::string name = entry.path().filename().string();
    if (starts_with(name, prefix)) found.push_back(with_folder ? entry.path().string() : name);
  }
  // A directory is read in no fixed order, so sorting keeps listings and findings stable. The
  // order is by character: parport10 comes before parport2.
  std::sort(found.begin(), found.end());
  return found;
}

// The finding of a device that cannot be opened for want of `rule` where that rule is missing.
[[maybe_unused]] void add_rule(std::vector<Finding>& findings, const char* rule) {
  // A missing rule matters only to a user who is already refused a device. With no finding so far
  // it goes unmentioned, so callers must run the device checks first.
  if (findings.empty()) return;
  const std::vector<Finding> r = check_udev_rule(rule);
  findings.insert(findings.end(), r.begin(), r.end());
}

// The findings of every device node of `paths`.
[[maybe_unused]] std::vector<Finding> check_devices(const std::vector<std::string>& paths) {
  std::vector<Finding> findings;
  for (const std::string& path : paths) {
    const std::vector<Finding> f = check_device(path);
    findings.insert(findings.end(), f.begin(), f.end());
  }
  return findings;
}

// A line's place through an inverting buffer, for the adapter check.
[[maybe_unused]] std::string inverted(bool i) { return i ? " (through an inverter)" : ""; }

// The null port marks the failure. Callers here pass status 2 for a wiring option or file that is
// refused, while an open that fails later keeps the default status 1 of Opened.
[[maybe_unused]] Opened refused(std::string error, int status) {
  return {nullptr, std::move(error), status};
}

// --- The parallel port, through libieee1284 and the kernel's ppdev driver.

bool parport_takes(const std::string& port) { return port.empty() || starts_with(port, "parport"); }

// The names come without /dev because they are completed as values of --port; only ports that have
// a device node now are offered.
std::vector<std::string> parport_words() { return entries("/dev", "parport", false); }

#if K40_PARPORT
Listing parport_list() {
  std::vector<platform::ParallelPortInfo> found;
  const std::string error = platform::find_parallel_ports(found);
  return {platform::describe_parallel_ports(found), error};
}

Opened parport_open(const std::string& port, const std::string& wiring) {
  // This port's line positions are fixed, so a wiring file is refused before any port is touched,
  // and the message points to the back ends that do take one.
  if (!wiring.empty()) {
    std::vector<std::string> wired;
    std::string words;
    // Only rows that are built and have a wiring are offered. With ftdi and gpio both built, the
    // message reads "an FT232H or a GPIO chip" and "--port ftdi or --port gpio"; this row's own
    // null wiring keeps it out.
    for (const Backend* b : backends())
      if (b->wiring != nullptr) {
        wired.push_back(b->wiring);
        words += std::string(words.empty() ? "" : " or ") + "--port " + b->word;
      }
    // With no other back end built there is nothing to point to, and the general message below
    // would have empty names in it.
    if (wired.empty())
      return refused("--wiring is the wiring of an adapter on pins of its own, which this k40eedi "
                     "was built without",
                     2);
    return refused("--wiring is the wiring of " + join(wired, " or ") + "; use it with " + words,
                   2);
  }
  Opened o;
  o.port = platform::open_parallel_port(port, o.error);
  return o;
}

bool module_loaded(const char* name) {
  std::error_code e;
  // A loaded module has a folder of its name in /sys/module. A lookup that fails counts as not
  // loaded.
  return std::filesystem::exists(std::filesystem::path("/sys/module") / name, e);
}

// The driver findings come first and do not end the check, so a user may get several at once, for
// instance ppdev missing and, as a result, no device node.
std::vector<Finding> parport_access() {
  std::vector<Finding> findings;
  if (!module_loaded("ppdev"))
    findings.push_back({"the kernel module ppdev is not loaded, so no parallel port has its "
                        "device",
                        "sudo modprobe parport_pc ppdev (and list both in "
                        "/etc/modules-load.d/ to load them at every start)"});
  // The printer driver claims every port it finds, and the program's claim then waits on it.
  if (module_loaded("lp"))
    findings.push_back({"the printer driver lp is loaded and holds the parallel ports it found",
                        "sudo modprobe -r lp (and leave lp out of /etc/modules)"});
  // Full paths here, unlike in parport_words, because check_device looks each one up in the file
  // system.
  const std::vector<std::string> devices = entries("/dev", "parport", true);
  if (devices.empty()) {
    findings.push_back({"no parallel port has its device /dev/parportN",
                        "sudo modprobe parport_pc ppdev (and list both in /etc/modules-load.d/ "
                        "to load them at every start)"});
    return findings;
  }
  const std::vector<Finding> d = check_devices(devices);
  findings.insert(findings.end(), d.begin(), d.end());
  return findings;
}

// The wiring file is ignored, since parport_open refuses one. The places follow the order of
// adapter::lines, by which the reader of Places matches them to lines.
Places parport_places(const std::string&) {
  Places p{{}, "2.4 V to 5 V"};
  for (const adapter::Line* line : adapter::lines)
    p.of.push_back("DB-25 pin " + std::to_string(line->pin));
  return p;
}

// The initialisers are positional and must keep the field order of Operations: list, open,
// check_access, places. The two check functions differ in signature, but a swap of like-typed
// fields would compile unnoticed.
constexpr Operations parport_operations{parport_list, parport_open, parport_access,
                                        parport_places};
constexpr const Operations* parport_ops = &parport_operations;
#else
// The null pointer is what marks the row as left out: backends() skips it, while all_backends()
// and backend_for can still return it.
constexpr const Operations* parport_ops = nullptr;
#endif

// --- The FT232H (or an FT2232H's first interface), through libftdi1.

[[maybe_unused]] constexpr char ftdi_rule[] = "60-k40eedi-ftdi.rules";

// This is compiled even without the library, so that backend_for still recognises the name and its
// caller can say that the back end was left out, instead of the name falling through to the
// parallel port.
bool ftdi_takes(const std::string& port) { return word_or_word_colon(port, "ftdi"); }

std::vector<std::string> ftdi_words() { return {"ftdi"}; }

#if K40_FTDI
Listing ftdi_list() {
  std::vector<platform::FtdiDeviceInfo> found;
  const std::string error = platform::find_ftdi_devices(found);
  return {platform::describe_ftdi_devices(found), error};
}

Opened ftdi_open(const std::string& port, const std::string& wiring_file) {
  // Starting from the default means that without a file the wiring is complete as it stands.
  ftdi::Wiring wiring = ftdi::default_wiring();
  if (!wiring_file.empty())
    if (std::string e = ftdi::read_wiring(wiring_file, wiring); !e.empty())
      return refused(std::move(e), 2);
  Opened o;
  o.port = platform::open_ftdi_port(port, wiring, o.error);
  return o;
}

// The device nodes of the FT232H and FT2232H adapters plugged in, found through sysfs.
std::vector<Finding> ftdi_access() {
  std::vector<std::string> nodes;
  // The empty prefix takes in everything on the bus, including interface entries that have no
  // idVendor file; those are dropped by the id test below.
  for (const std::string& dev : entries("/sys/bus/usb/devices", "", true)) {
    // A file that cannot be opened gives an empty string, and the extraction drops the newline
    // that sysfs puts after each value.
    const auto read = [&](const char* file) {
      std::ifstream in(dev + "/" + file);
      std::string value;
      in >> value;
      return value;
    };
    const std::string product = read("idProduct");
    // The ids are compared as text, as sysfs writes four hexadecimal digits. They are the same
    // vendor and two products that find_all in ports/ftdi.cpp looks for, so keep both places in
    // step.
    if (read("idVendor") != "0403" || (product != "6014" && product != "6010")) continue;
    char node[64];
    // The node names are padded to three digits while sysfs gives plain numbers: bus 1, device 12
    // becomes /dev/bus/usb/001/012.
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", std::atoi(read("busnum").c_str()),
                  std::atoi(read("devnum").c_str()));
    nodes.push_back(node);
  }
  // The device checks and the rule come before the serial number notes. In the other order a mere
  // note would make the list non-empty, and add_rule would then report a missing rule to a user
  // who has access.
  std::vector<Finding> findings = check_devices(nodes);
  add_rule(findings, ftdi_rule);
  // Without a serial number an adapter can be named only by its USB ids, which two share.
  std::vector<platform::FtdiDeviceInfo> devices;
  // A device whose strings could not be read also has an empty serial, so its error must be empty
  // too before the adapter is said to have none.
  if (platform::find_ftdi_devices(devices).empty())
    for (const platform::FtdiDeviceInfo& d : devices)
      if (d.serial.empty() && d.error.empty())
        findings.push_back({"the FT232H " + d.description + " has no serial number, so "
                            "--port ftdi:SERIAL cannot pick it beside another",
                            "write one into its EEPROM (ftdi_eeprom), or name it by --port "
                            "ftdi:VID:PID",
                            true});
  return findings;
}

Places ftdi_places(const std::string& wiring_file) {
  ftdi::Wiring w = ftdi::default_wiring();
  // The result is dropped because this only describes places; ftdi_open is where a bad file is
  // reported.
  if (!wiring_file.empty()) (void)ftdi::read_wiring(wiring_file, w);
  Places p{{}, "3.3 V (5 V behind a buffer)"};
  for (const adapter::Line* line : adapter::lines)
    p.of.push_back(ftdi::pin_name(w.of(*line).pin) + inverted(w.of(*line).inverted));
  return p;
}

constexpr Operations ftdi_operations{ftdi_list, ftdi_open, ftdi_access, ftdi_places};
constexpr const Operations* ftdi_ops = &ftdi_operations;
#else
constexpr const Operations* ftdi_ops = nullptr;
#endif

// --- The lines of a GPIO chip, through libgpiod and the kernel's GPIO character device.

[[maybe_unused]] constexpr char gpio_rule[] = "60-k40eedi-gpio.rules";

bool gpio_takes(const std::string& port) { return word_or_word_colon(port, "gpio"); }

std::vector<std::string> gpio_words() { return {"gpio"}; }

#if K40_GPIO
Listing gpio_list() {
  std::vector<platform::GpioChipInfo> found;
  const std::string error = platform::find_gpio_chips(found);
  return {platform::describe_gpio_chips(found), error};
}

Opened gpio_open(const std::string& port, const std::string& wiring_file) {
  gpio::Wiring wiring;
  if (!wiring_file.empty())
    if (std::string e = gpio::read_wiring(wiring_file, wiring); !e.empty())
      return refused(std::move(e), 2);
  Opened o;
  // Null tells open_gpio_port that no file was given, so the choice of wiring is left to it;
  // ftdi_open instead passes its default itself.
  o.port = platform::open_gpio_port(port, wiring_file.empty() ? nullptr : &wiring, o.error);
  return o;
}

std::vector<Finding> gpio_access() {
  // As in ftdi_access, add_rule must see only the device findings, so the note about labels is
  // added after it.
  std::vector<Finding> findings = check_devices(entries("/dev", "gpiochip", true));
  add_rule(findings, gpio_rule);
  // The chips by their labels: --port gpio takes the header's; a line another consumer holds
  // is named when the port is opened.
  std::vector<platform::GpioChipInfo> chips;
  if (platform::find_gpio_chips(chips).empty()) {
    bool header = false;
    for (const platform::GpioChipInfo& c : chips) header = header || gpio::is_header_chip(c.label);
    // With no chips at all there is no label to remark on. Otherwise one header chip is enough to
    // silence the note, whatever the other chips are called.
    if (!chips.empty() && !header)
      findings.push_back({"no GPIO chip is labelled as a Raspberry Pi's header (" +
                              std::string(gpio::header_labels[0]) + ", ...)",
                          "name the chip with --port gpio:CHIP and give its wiring with "
                          "--wiring FILE (k40eedi --list-ports shows the labels)",
                          true});
  }
  return findings;
}

Places gpio_places(const std::string& wiring_file) {
  gpio::Wiring w = gpio::default_wiring();
  if (!wiring_file.empty()) (void)gpio::read_wiring(wiring_file, w);
  Places p{{}, "5 V behind the buffer, 3.3 V at the header"};
  for (const adapter::Line* line : adapter::lines) {
    const gpio::Wire& wire = w.of(*line);
    // A wire given by line name is shown by that name alone, and its offset is not consulted.
    if (!wire.name.empty()) {
      p.of.push_back("the line " + wire.name + inverted(wire.inverted));
      continue;
    }
    // Zero means that the offset has no pin on the header, and the bracket is then left out.
    // Offset 17 gives "GPIO 17 (header pin 11)".
    const int pin = gpio::header_pin(wire.offset);
    p.of.push_back("GPIO " + std::to_string(wire.offset) +
                   (pin != 0 ? " (header pin " + std::to_string(pin) + ")" : "") +
                   inverted(wire.inverted));
  }
  return p;
}

constexpr Operations gpio_operations{gpio_list, gpio_open, gpio_access, gpio_places};
constexpr const Operations* gpio_ops = &gpio_operations;
#else
constexpr const Operations* gpio_ops = nullptr;
#endif

// The table. The first row is the default without --port; the README's list of ports
// ("### Choosing a port") shows the same rows. A new back end's row goes here, with its
// operations above under its `#if` (ports/backends.h says what else it needs).
const Backend table[] = {
    {
        .word = "parport",
        .name = "the parallel port",
        .package = "libieee1284-3-dev",
        .section = "### Access to the port",
        .takes = parport_takes,
        .forms = {"parport0", "parport1", "..."},
        .adapter = "a parallel port",
        .port_help = "the parallel port NAME (parport0, parport1, ...: cards in a PCIe slot come "
                     "after the board's own port)",
        .listed = "the parallel ports found, with their names and base addresses",
        .access = "for /dev/parport0, membership of the group lp",
        .none = "no parallel port (the kernel modules parport_pc and ppdev give one its device)",
        .wiring = nullptr,
        .wiring_example = nullptr,
        .words = parport_words,
        .ops = parport_ops,
    },
    {
        .word = "ftdi",
        .name = "the FT232H",
        .package = "libftdi1-dev",
        .section = "### On an FT232H",
        .takes = ftdi_takes,
        .forms = {"ftdi", "ftdi:SERIAL", "ftdi:VID:PID"},
        .adapter = "an FT232H on the USB (--port ftdi)",
        .port_help = "an FT232H: ftdi (the only one), ftdi:SERIAL, ftdi:VID:PID (hexadecimal)",
        .listed = "the FT232H adapters",
        .access = "for an FT232H, the udev rule and membership of the group plugdev",
        .none = "no FT232H on the USB",
        .wiring = "an FT232H",
        .wiring_example = "SCL = { pin = \"AD4\" }",
        .words = ftdi_words,
        .ops = ftdi_ops,
    },
    {
        .word = "gpio",
        .name = "the GPIO",
        .package = "libgpiod-dev",
        .section = "### On a Raspberry Pi's GPIO header",
        .takes = gpio_takes,
        .forms = {"gpio", "gpio:CHIP"},
        .adapter = "the lines of a GPIO chip (--port gpio)",
        .port_help = "a GPIO chip: gpio (a Raspberry Pi's header), gpio:CHIP (name, path or label)",
        .listed = "the GPIO chips",
        .access = "for a GPIO chip, the udev rule and membership of the group gpio",
        .none = "no GPIO chip",
        .wiring = "a GPIO chip",
        .wiring_example = "SCL = { line = 27 }",
        .words = gpio_words,
        .ops = gpio_ops,
    },
};

// The groups the user is in: those of this session, and those of the group database (which a
// new login would give).
struct Groups {
  // The kernel judges access by the session's groups; the database's only tell whether logging in
  // again would help.
  std::vector<gid_t> session, database;
};

Groups user_groups() {
  Groups g;
  // A size of zero asks for the number of groups without writing any.
  const int n = getgroups(0, nullptr);
  if (n > 0) {
    g.session.resize(static_cast<std::size_t>(n));
    // The second call's count is the one kept, and a failure, -1, becomes an empty list instead of
    // an enormous size.
    g.session.resize(static_cast<std::size_t>(std::max(0, getgroups(n, g.session.data()))));
  }
  // getgroups need not include the effective group, so it is added by hand; a duplicate does no
  // harm to a search.
  g.session.push_back(getegid());
  // A user without a passwd entry leaves the database list empty, and is then judged by the
  // session alone.
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr) {
    int count = 64;
    g.database.resize(static_cast<std::size_t>(count));
    // The call fails when the array is too small and puts the needed number in count. For a user
    // in 100 groups the first try with 64 fails, the array grows to 100 and the second try fills
    // it.
    if (getgrouplist(pw->pw_name, pw->pw_gid, g.database.data(), &count) < 0) {
      g.database.resize(static_cast<std::size_t>(count));
      getgrouplist(pw->pw_name, pw->pw_gid, g.database.data(), &count);
    }
    // The unused tail must go: its zeros would read as membership of group 0.
    g.database.resize(static_cast<std::size_t>(std::max(0, count)));
  }
  return g;
}

bool in(const std::vector<gid_t>& groups, gid_t gid) {
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

}  // namespace

std::span<const Backend> all_backends() { return table; }

// The pointers go into the static table, so they stay valid for the whole run and keep the table's
// order.
std::vector<const Backend*> backends() {
  std::vector<const Backend*> built;
  for (const Backend& b : table)
    if (b.ops != nullptr) built.push_back(&b);
  return built;
}

const Backend* backend_for(const std::string& port) {
  // The first row is skipped here because it is the fallback; the specific words get their chance
  // before it.
  for (const Backend& b : all_backends().subspan(1))
    if (b.takes(port)) return &b;
  // The default takes its own names and every name no other row takes, which it then refuses
  // with the ports it found.
  const Backend& fallback = table[0];
  // The condition is the whole "or". With the parallel port built, "foo" gives its row; without
  // it, "foo" gives null, but "parport1" and the empty name still give the row, whose ops are then
  // null.
  return fallback.takes(port) || fallback.ops != nullptr ? &fallback : nullptr;
}

std::string left_out_message(const Backend& row) {
  return std::string("this k40eedi was built without ") + row.name +
         " back end; the Debian package " + row.package +
         " brings its library: install it and build k40eedi again";
}

// The first word is tested before the last, so a single word gets no separator. Three words give
// "a, b and c", two give "a and b", and an empty list gives an empty string.
std::string join(const std::vector<std::string>& words, const char* last, const char* between) {
  std::string s;
  for (std::size_t i = 0; i < words.size(); ++i)
    s += (i == 0 ? "" : i + 1 == words.size() ? last : between) + words[i];
  return s;
}

// The tests run from the plainest cause to the subtlest, and the first that applies gives the
// single finding, so each later message may assume that the earlier causes are ruled out.
std::vector<Finding> check_device(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return {{"cannot look at " + path + ": " + std::strerror(errno),
             "connect the adapter (or load its kernel driver) and look again"}};
  // The kernel is asked before the mode is looked at, so access granted in some other way, such as
  // by an ACL or to root, ends the check with no finding.
  if (access(path.c_str(), R_OK | W_OK) == 0) return {};
  char mode[8];
  // The mask leaves at most four octal digits, such as 0660, which fit the buffer.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const group* gr = getgrgid(st.st_gid);
  // A group id without an entry in the group database is shown as its number.
  const std::string name = gr != nullptr ? gr->gr_name : std::to_string(st.st_gid);
  // Both bits are needed, since the device is opened to read and write: mode 0660 passes, 0640
  // does not.
  const bool group_may = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  // Root's group counts as no group to join, so the advice is the udev rule, which is to give the
  // node another group, and not adduser.
  if (st.st_gid == 0 || !group_may)
    return {{path + " (mode " + mode + ", group " + name + ") gives no group read and write",
             "install the back end's udev rule, then sudo udevadm control --reload and connect "
             "the adapter again"}};
  const Groups groups = user_groups();
  // The session is tested before the database. A user in both has the group in force and is held
  // back by something else; one in the database alone needs only a new login.
  if (in(groups.session, st.st_gid))
    return {{path + " (mode " + mode + ", group " + name + ") refuses you although you are in "
                 "its group",
             "ask the machine's administrator what else holds it back (an ACL, a security "
             "module)"}};
  if (in(groups.database, st.st_gid))
    return {{path + " belongs to the group " + name + ", which you joined after this login",
             "log in again"}};
  return {{path + " belongs to the group " + name + ", which you are not in",
           "sudo adduser \"$USER\" " + name + ", then log in again"}};
}

std::vector<Finding> check_udev_rule(const std::string& rule,
                                     const std::vector<std::string>& folders) {
  std::vector<std::string> where = folders;
  // An empty list means the system's folders; the tests can pass folders of their own.
  if (where.empty()) where.assign(std::begin(rule_folders), std::end(rule_folders));
  // A folder that cannot be searched counts as not holding the rule, and the search goes on to the
  // next.
  for (const std::string& f : where)
    if (std::error_code e; std::filesystem::exists(f + "/" + rule, e)) return {};
  return {{"the udev rule " + rule + " is not installed",
           "install it (the package and cmake --install put it in place; with another prefix copy "
           "it to /etc/udev/rules.d/), then sudo udevadm control --reload"}};
}

}  // namespace ports
