// Where and how the programs keep what a pager held before each write (console/backup.h): one
// file a backup in the backup folder, named by its time in UTC, address 1 and the first 8 hex
// digits of its SHA-256, never over another file; and the folder's index backups.csv, one line a
// backup, rewritten whole under a lock. A configuration backup is the 370 bytes of a
// configuration file; the array programmer's is a text of three rows of 38 digits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/batch.h"
#include "console/backup.h"

namespace k40 {

inline constexpr char backup_index_name[] = "backups.csv";

// The backup folder when --backup-dir is not given: $XDG_STATE_HOME/k40eedi/backups, else
// ~/.local/state/k40eedi/backups; empty when neither XDG_STATE_HOME (an absolute path) nor HOME
// is set.
std::string default_backup_folder();

// SHA-256 in lower-case hex: of a backup, and of what a series sends (app/series_list.cpp).
std::string sha256_hex(const std::uint8_t* data, std::size_t size);

// A backup's bytes: the 370 of a configuration file, the image first, or without an image (null)
// the array backup's text; and the four addresses that the arrays hold, separated by spaces.
std::string backup_bytes(const std::uint8_t* image, const std::uint8_t* const arrays[3]);
std::string held_addresses(const std::uint8_t* const arrays[3]);

// An array backup's text, and the three arrays of one (nothing unless it is exactly three rows of
// 38 digits 0 and 1, each row ended by a line feed).
std::string arrays_text(const std::uint8_t* const arrays[3]);
std::optional<std::vector<std::uint8_t>> arrays_of_text(const std::string& text);

// Keeps backups in one folder, made (mode 0700) at the first backup.
class FolderKeeper : public platform::BackupKeeper {
 public:
  FolderKeeper(std::string folder, std::string program, std::string port)
      : folder_(std::move(folder)), program_(std::move(program)), port_(std::move(port)) {}
  // The command in the index ("F1", "--write FILE", ...); empty: F1 of the program running.
  void set_command(std::string command) { command_ = std::move(command); }
  bool keep(const std::uint8_t* image, const std::uint8_t* const arrays[3]) override;
  // A test of each backup's SHA-256: true when the pager already holds what the write would send
  // (a series' verified row), so that the write is left out. Empty: never.
  void set_held_test(std::function<bool(const std::string& sha256)> test) {
    held_test_ = std::move(test);
  }
  bool held_already() const override { return held_; }
  std::string why() const override { return why_; }
  // Every failure of this run, in words, for the program to say once its screen has closed.
  const std::vector<std::string>& failures() const { return failures_; }
  // How many backups this keeper has kept, and the last one's SHA-256 and four addresses
  // (separated by spaces).
  int kept() const { return kept_; }
  const std::string& last_sha256() const { return last_sha256_; }
  const std::string& last_addresses() const { return last_addresses_; }
  // The last backup's file, with its folder; empty before the first.
  const std::string& last_file() const { return last_; }
  const std::string& folder() const { return folder_; }

 private:
  bool failed(const std::string& why);

  std::string folder_, program_, port_, command_, why_, last_, last_sha256_, last_addresses_;
  int kept_ = 0;
  std::function<bool(const std::string&)> held_test_;
  bool held_ = false;
  std::vector<std::string> failures_;
};

// The keeper that the options ask for (none with --no-backup), installed for this object's life.
class BackupsInstalled {
 public:
  BackupsInstalled(const BatchOptions& options, const char* program);
  ~BackupsInstalled();
  BackupsInstalled(const BackupsInstalled&) = delete;
  BackupsInstalled& operator=(const BackupsInstalled&) = delete;
  // The failures of the run on standard error, one line each after the program's name: for the
  // editor and the array programmer, once the screen has closed.
  void tell_failures(const char* program) const;

 private:
  std::optional<FolderKeeper> keeper_;
};

}  // namespace k40
