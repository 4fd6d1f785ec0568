// The one way every program writes a file: whole or not at all, and never through a name that
// another user of a shared folder could have planted.
//
// open() resolves a target that is a symbolic link once (so the link stays and the file it points
// to is replaced), refusing a link in a sticky world-writable folder that belongs to someone else,
// as the kernel's protected links do. It opens the target's folder and creates a new file there
// under a name of its own (O_EXCL, never through a link, mode 0600). Every write, the size check,
// the copy of the old file's permissions and owner and the fsync go to that one open file;
// commit() then renames it over the target, stores the folder, and checks that the target is the
// file just written. A program killed at any point leaves the old file or the new one whole. The
// temporary file is locked (flock) while its save holds it; one that a killed program left is
// removed by a later save of the same name once no process holds it, and never opened otherwise,
// so it neither blocks nor changes that save.
#pragma once

#include <sys/types.h>

#include <cerrno>

#include <cstdio>
#include <string>

namespace platform {

// What stands at a name, for the refusals of inputs and outputs that are not regular files.
enum class FileKind { missing, regular, folder, fifo, device, socket, other };
// The kind of the entry at `name`, a link followed to what it points to (a dangling link is
// missing). Never opens the name, so it never blocks.
FileKind file_kind(const char* name);
// "a folder", "a FIFO", "a device", "a socket", "not a regular file".
const char* file_kind_text(FileKind kind);

// Why a save to `name` would be refused before anything is written, or empty: an existing entry
// that is not a regular file, a file or a folder that cannot be written, a missing folder, a
// protected link.
std::string save_refusal(const std::string& name);

// Why the chain of links at `name` may not be followed (a link of another user in a shared
// folder), or empty. For a file that is read and later replaced, refused from the start.
std::string link_refusal(const std::string& name);

// Why the last save of console.h's file_save_begin and file_save_commit failed, in words, as
// after "cannot write NAME: ".
std::string save_failure();

// The steps of a save, for the hook below.
enum class SaveStep { created, written, before_rename, after_rename };
// Called at each step with the temporary file's name and the target's (both with their folder),
// or null (the start value). Tests use it to plant links, swap files or stop the program between
// two steps, as another program could.
using SaveStepHook = void (*)(SaveStep step, const char* temp, const char* target);
void set_save_step_hook(SaveStepHook hook);
void save_step(SaveStep step, const char* temp, const char* target);  // runs the hook

class SafeWrite {
 public:
  SafeWrite() = default;
  ~SafeWrite() { abort(); }
  SafeWrite(const SafeWrite&) = delete;
  SafeWrite& operator=(const SafeWrite&) = delete;

  // Makes the temporary file for `target`. False with why() set when it cannot be made.
  bool open(const std::string& target);
  bool is_open() const { return stream_ != nullptr; }
  // The held file: a stream for the data, the descriptor below it.
  std::FILE* stream() const { return stream_; }
  int fd() const { return fd_; }
  // The temporary file's name and the target's, each with its folder.
  const std::string& temp_name() const { return temp_path_; }
  const std::string& target_name() const { return target_path_; }

  // Puts the file in place of the target; `size` is the length it must have (-1: any). With
  // `keep_open` the file stays open after the rename (release() hands it over). False with why()
  // set when the data could not all be stored or the file is not where the target is; before the
  // rename the temporary file is then removed and the target stays as it was.
  bool commit(off_t size = -1, bool keep_open = false);
  // The next commit takes the target's name only while no entry has it: it fails with EEXIST
  // instead of replacing one (for a file that must be made by one program only).
  void no_replace() { no_replace_ = true; }
  // Removes the temporary file; the target stays as it was. Nothing when nothing is open.
  void abort();
  // abort() for a write that failed with `error`, which why() then tells.
  void abandon(int error) { fail(error != 0 ? error : EIO); }
  // The descriptor of a file committed with `keep_open`, now the caller's to close.
  int release();

  int error() const { return error_; }  // errno of the failure, 0 when there was none
  std::string why() const;              // the failure in words, as after "cannot write NAME: "

 private:
  bool fail(int error, const char* text = nullptr);
  void close_all();

  std::FILE* stream_ = nullptr;
  int fd_ = -1;
  int dir_fd_ = -1;
  std::string base_, temp_, target_path_, temp_path_;
  // What the new file takes from the one it replaces.
  bool replaces_ = false;
  bool no_replace_ = false;
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int error_ = 0;
  const char* text_ = nullptr;
};

}  // namespace platform
