// A scratch folder of the test's own: made fresh under the system's temporary folder and removed
// with all it holds when the test is done, whether it passed or not.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace rig {

class TempFolder {
 public:
  // `what` begins the folder's name, so that a folder left behind by a crash names its test.
  explicit TempFolder(const std::string& what = "k40-test") {
    std::string templ = (std::filesystem::temp_directory_path() / (what + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    dir_ = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A scratch folder that is the current directory while it lives: the editor takes the names
// typed into it relative to the current directory.
class InTempFolder {
 public:
  explicit InTempFolder(const std::string& what = "k40-test")
      : folder_(what), old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder_.path());
  }
  ~InTempFolder() { std::filesystem::current_path(old_); }
  InTempFolder(const InTempFolder&) = delete;
  InTempFolder& operator=(const InTempFolder&) = delete;
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  std::filesystem::path old_;
};

}  // namespace rig
