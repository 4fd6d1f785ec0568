// The backup service between the core and the program that installs the keeper.
#include "console/backup.h"

namespace platform {

namespace {
// Held without ownership: nothing here deletes the keeper, so whoever installs one must install
// null before destroying it.
BackupKeeper* installed = nullptr;
}

void install_backup_keeper(BackupKeeper* keeper) { installed = keeper; }
BackupKeeper* backup_keeper() { return installed; }

}  // namespace platform

std::uint8_t backup_wanted() { return platform::backup_keeper() != nullptr ? 1 : 0; }

std::uint8_t backup_held_already() {
  const platform::BackupKeeper* k = platform::backup_keeper();
  // The null test comes first, so without a keeper the answer is 0 and nothing is called.
  return k != nullptr && k->held_already() ? 1 : 0;
}

std::uint8_t backup_keep(const std::uint8_t* image, const std::uint8_t* array1,
                         const std::uint8_t* array2, const std::uint8_t* array3) {
  platform::BackupKeeper* k = platform::backup_keeper();
  if (k == nullptr) return 1;
  // This table lives only for the call: a keeper may not hold on to the arrays pointer after
  // keep() returns.
  const std::uint8_t* const arrays[3] = {array1, array2, array3};
  return k->keep(image, arrays) ? 1 : 0;
}
