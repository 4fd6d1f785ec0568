// The backup folder, its files and its index (app/backup.h).
#include "app/backup.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "40VK/codec.h"
#include "40VK/image.h"
#include "40VK/layout.h"
#include "app/csv.h"
#include "app/program.h"
#include "console/console.h"
#include "console/input_file.h"
#include "console/safe_write.h"

namespace k40 {

namespace {

using namespace layout;

constexpr char config_extension[] = ".CFG";
constexpr char arrays_extension[] = ".TXT";
constexpr char mark_blank[] = "blank";
constexpr char mark_checksum[] = "checksum error";

// A slash is added only where the folder lacks one: "/" and "a" give "/a", "/x" and "a" give
// "/x/a".
std::string joined(const std::string& folder, const std::string& name) {
  return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

// Every missing folder of `path` made, mode 0700 (the XDG base directories' own mode). Empty when
// `path` is a folder now, else why not.
std::string made_folder(const std::string& path) {
  // Starts at 1 so that a leading slash does not yield an empty name. "/a/b" makes "/a" at index 2
  // and "/a/b" at index 4, parents before children.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    // A folder that exists already is the normal case for the upper parts of the path. EEXIST is
    // also reported for a plain file of that name, which the stat after the loop catches for the
    // last part.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return "cannot make the folder " + part + ": " + std::strerror(errno);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "cannot make the folder " + path + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  return {};
}

std::string utc(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

// The four addresses the decoder arrays hold, as the editor shows them.
std::vector<std::string> addresses(const std::uint8_t* const arrays[3]) {
  // The first two arrays hold two addresses each, while the frame bits of both pairs sit in the
  // third array. The result is in order 1 to 4, and held_addresses and the index columns rely on
  // there being four entries.
  const std::uint8_t* pairs[2] = {arrays[0], arrays[1]};
  const int frames[2] = {a3::frame12, a3::frame34};
  std::vector<std::string> v;
  for (int p = 0; p < 2; ++p)
    for (int field_at : {first_address, second_address}) {
      // One byte longer than the seven characters read, and zeroed, so strnlen finds the end of a
      // shorter text.
      char pn[8] = {};
      dadp_pn(pairs[p] + field_at, arrays[2] + frames[p], pn);
      v.emplace_back(pn, strnlen(pn, 7));
    }
  return v;
}

// What the index says of a read: an image of 0xFF only (or, without one, arrays of 0 bits only)
// is a blank or absent pager; an image whose checksum is wrong fails the editor's load.
std::string mark_of(const std::uint8_t* image, const std::uint8_t* const arrays[3]) {
  // Blank is tested before the checksum, so an image of 0xFF throughout is marked "blank" whatever
  // its checksum gives. With an image present the arrays do not affect the mark.
  if (image != nullptr) {
    bool blank = true;
    for (int i = 0; i < image_size; ++i) blank = blank && image[i] == 0xFF;
    if (blank) return mark_blank;
    return checksum254(image) == image[checksum] ? "" : mark_checksum;
  }
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < array_bits; ++i)
      if (arrays[a][i] != 0) return "";
  return mark_blank;
}

// The most an index takes: some 300 000 backups' lines.
constexpr std::size_t index_limit = 64u << 20;

// The index as it stands (empty when there is none yet), or nothing with `why` set.
std::optional<std::string> read_existing(const std::string& name, std::string& why) {
  // A missing index is a normal first run and gives an empty text, for which keep() writes the
  // heading. An index that exists but can't be read gives nullopt, so that keep() does not replace
  // it with a fresh one.
  if (platform::file_kind(name.c_str()) == platform::FileKind::missing) return std::string();
  platform::Input in = platform::read_input(name, index_limit);
  if (!in.error.empty()) {
    why = in.error;
    return std::nullopt;
  }
  return std::move(in.text);
}

// Saves `bytes` as `name`, never over an entry there. False with `why` set.
bool save_new(const std::string& name, const std::string& bytes, std::string& why) {
  platform::SafeWrite f;
  if (!f.open(name)) {
    why = "cannot write " + name + ": " + f.why();
    return false;
  }
  // Covers a program that doesn't take the folder lock: a file that appears under this name after
  // keep() looked for it is not overwritten.
  f.no_replace();
  // The expected size goes to commit as well. A short write skips the commit and is reported like
  // a failed one.
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.stream()) != bytes.size() ||
      !f.commit(static_cast<off_t>(bytes.size()))) {
    why = "cannot write " + name + ": " + f.why();
    return false;
  }
  return true;
}

}  // namespace

std::string default_backup_folder() {
  // A relative XDG_STATE_HOME is ignored in favour of HOME, as the base directory rules ask. With
  // neither usable the result is empty, and keep() refuses before it touches the disk.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return joined(state, "k40eedi/backups");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return joined(home, ".local/state/k40eedi/backups");
  return {};
}

std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, size, data);
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : digest) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

// These bytes are both the file's contents and the input of its hash. With an image, the file is
// the image followed by the three arrays at one byte per bit; without one, it is the text form
// that arrays_of_text reads back.
std::string backup_bytes(const std::uint8_t* image, const std::uint8_t* const arrays[3]) {
  if (image == nullptr) return arrays_text(arrays);
  std::string bytes(reinterpret_cast<const char*>(image), image_size);
  for (int a = 0; a < 3; ++a) bytes.append(reinterpret_cast<const char*>(arrays[a]), array_bits);
  return bytes;
}

std::string held_addresses(const std::uint8_t* const arrays[3]) {
  const std::vector<std::string> pns = addresses(arrays);
  return pns[0] + " " + pns[1] + " " + pns[2] + " " + pns[3];
}

// Any nonzero entry is written as '1', and each row ends in a newline, the last one included;
// arrays_of_text insists on exactly that length.
std::string arrays_text(const std::uint8_t* const arrays[3]) {
  std::string s;
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < array_bits; ++i) s += arrays[a][i] != 0 ? '1' : '0';
    s += '\n';
  }
  return s;
}

std::optional<std::vector<std::uint8_t>> arrays_of_text(const std::string& text) {
  constexpr std::size_t row = array_bits + 1;
  if (text.size() != 3 * row) return std::nullopt;
  std::vector<std::uint8_t> bits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Each row is array_bits digits and a newline. With 38 bits a row takes 39 characters, so
    // positions 38, 77 and 116 must be newlines and the whole text is 117 long.
    if (i % row == array_bits) {
      if (c != '\n') return std::nullopt;
    } else if (c == '0' || c == '1') {
      bits.push_back(static_cast<std::uint8_t>(c - '0'));
    } else {
      return std::nullopt;
    }
  }
  return bits;
}

// Returns false so that keep() can record a reason and leave in one statement. why_ holds the
// latest reason and is cleared by the next keep(), while failures_ collects them for
// tell_failures.
bool FolderKeeper::failed(const std::string& why) {
  why_ = why;
  failures_.push_back(why);
  return false;
}

BackupsInstalled::BackupsInstalled(const BatchOptions& o, const char* program) {
  if (o.no_backup) return;
  keeper_.emplace(!o.backup_dir.empty() ? o.backup_dir : default_backup_folder(), program,
                  o.port_name);
  // The platform gets a pointer into this object's own member, so the object must stay in place
  // until its destructor takes the pointer back.
  platform::install_backup_keeper(&*keeper_);
}

BackupsInstalled::~BackupsInstalled() {
  if (keeper_) platform::install_backup_keeper(nullptr);
}

void BackupsInstalled::tell_failures(const char* program) const {
  if (!keeper_) return;
  for (const std::string& why : keeper_->failures())
    std::fprintf(stderr,
                 "%s: write file error!: the backup of what the pager held could not be saved "
                 "(%s); nothing was written to the pager. Give --backup-dir a folder you may "
                 "write, or --no-backup to write without one\n",
                 program, why.c_str());
}

// Succeeds only when both the backup file and its index line are written. A false result can
// therefore still leave a saved file behind, with last_, kept_ and held_ already updated; the
// reason text then says that the backup was saved.
bool FolderKeeper::keep(const std::uint8_t* image, const std::uint8_t* const arrays[3]) {
  why_.clear();
  held_ = false;
  if (folder_.empty())
    return failed("no folder for the backups: neither XDG_STATE_HOME nor HOME is set");
  if (const std::string e = made_folder(folder_); !e.empty()) return failed(e);

  const std::string bytes = backup_bytes(image, arrays);
  const std::string hash =
      sha256_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const std::vector<std::string> pns = addresses(arrays);
  // The name carries the time, the first address and eight hash digits, so names sort by time and
  // backups of different contents rarely meet.
  const std::string stem = utc("%Y%m%dT%H%M%SZ") + "-" + pns[0] + "-" + hash.substr(0, 8);
  const char* extension = image != nullptr ? config_extension : arrays_extension;

  // The folder is locked while a name is chosen, the file saved and the index rewritten, so that
  // two programs never take one name or lose each other's line of the index.
  const int lock = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return failed("cannot open the folder " + folder_ + ": " + std::strerror(errno));
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  // Closing the descriptor releases the lock on every return below, the failures included.
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};

  // The same bytes kept twice in one second make the same name: the second takes "-2", and so on.
  std::string name;
  for (int n = 1;; ++n) {
    name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    if (!file_present(joined(folder_, name).c_str())) break;
    // Reached only when the name just tried exists too, so the plain name and "-2" up to "-1000"
    // are all taken.
    if (n == 1000) return failed("the folder " + folder_ + " holds too many backups of this second");
  }
  const std::string path = joined(folder_, name);
  if (std::string e; !save_new(path, bytes, e)) return failed(e);
  last_ = path;
  last_sha256_ = hash;
  last_addresses_ = held_addresses(arrays);
  ++kept_;
  // held_test_ is asked about the hash only after the file is saved, and without a test held_
  // stays false.
  held_ = held_test_ && held_test_(hash);

  const std::string index = joined(folder_, backup_index_name);
  std::string unread;
  std::optional<std::string> text = read_existing(index, unread);
  if (!text) return failed("the backup " + path + " was saved, but its index cannot be read: " + unread);
  if (text->empty())
    *text = csv::guarded_line({"time", "program", "command", "port", "address.1.PN", "address.2.PN",
                       "address.3.PN", "address.4.PN", "sha256", "file", "mark"});
  else if (text->back() != '\n')
    *text += "\r\n";
  // An explicit command wins; otherwise in5001 tells which programmer's F1 led here.
  const std::string command = !command_.empty() ? command_ : in5001 != 0 ? "5001 F1" : "F1";
  // The cells must keep the order of the heading above: four fixed ones, the four addresses, then
  // hash, file name and mark, eleven in all.
  std::vector<std::string> cells = {utc("%Y-%m-%dT%H:%M:%SZ"), program_, command, port_};
  cells.insert(cells.end(), pns.begin(), pns.end());
  cells.push_back(hash);
  cells.push_back(name);
  cells.push_back(mark_of(image, arrays));
  *text += csv::guarded_line(cells);
  // The whole index is written anew, old lines and the new one together. no_replace is not called
  // here, since this file is meant to take the place of the old one.
  platform::SafeWrite f;
  if (!f.open(index) || std::fwrite(text->data(), 1, text->size(), f.stream()) != text->size() ||
      !f.commit(static_cast<off_t>(text->size())))
    return failed("the backup " + path + " was saved, but its index " + index +
                  " cannot be written: " + f.why());
  return true;
}

}  // namespace k40
