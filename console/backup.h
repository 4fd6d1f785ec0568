// What a pager held before a write is kept: the core reads it into buffers of its own and hands
// them to backup_keep, and the program installs the keeper that says where and how they are kept
// (app/backup.h). The core never sees a path. With no keeper installed nothing is read or kept.
#pragma once

#include <cstdint>
#include <string>

// 1 when a keeper is installed: a write then reads what the pager holds first.
std::uint8_t backup_wanted();
// Hands over what was read: the 256-byte image (null for the array programmer, which reads only
// the decoder) and the three decoder arrays of 38 entries. 1 when it was kept, or when no keeper
// is installed; 0 when it could not be kept, and the write must not go on.
std::uint8_t backup_keep(const std::uint8_t* image, const std::uint8_t* array1,
                         const std::uint8_t* array2, const std::uint8_t* array3);
// 1 when the keeper found that the pager already holds what the write would send (a series'
// verified row), so that the write is left out; 0 otherwise and with no keeper.
std::uint8_t backup_held_already();

namespace platform {

class BackupKeeper {
 public:
  virtual ~BackupKeeper() = default;
  // Keeps the bytes; false when they could not be kept, with why() set.
  virtual bool keep(const std::uint8_t* image, const std::uint8_t* const arrays[3]) = 0;
  // Why the last keep failed, in words, as after "the backup could not be saved: ".
  virtual std::string why() const = 0;
  // Whether what the last keep was handed is already what the write would send.
  virtual bool held_already() const { return false; }
};

// Installs the keeper (null: none, the start value).
void install_backup_keeper(BackupKeeper* keeper);
BackupKeeper* backup_keeper();

}  // namespace platform
