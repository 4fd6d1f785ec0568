// Runs one of the built programs as a user would from a script: in a given folder, with no
// terminal (standard input from /dev/null, TERM=dumb), its output caught.
#pragma once

#include <sys/wait.h>

#include <stdlib.h>  // setenv

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rig {

// The backups of every write of a program that a test starts, this way or any other, go to the
// XDG_STATE_HOME that ctest gives the test, else to a scratch folder of the build: never under
// $HOME, even when the test program is run by hand.
inline const bool scratch_backups =
    ::setenv("XDG_STATE_HOME", K40_BINARY_DIR "/test-state", 0) == 0;

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out, err;
};

// `program` (a file of the build folder) with `args` (shell words) in the folder `dir`.
inline Outcome run_program(const std::filesystem::path& dir, const std::string& program,
                           const std::string& args) {
  const std::filesystem::path out = dir / ".out", err = dir / ".err";
  const std::string cmd = "cd '" + dir.string() + "' && TERM=dumb '" K40_BINARY_DIR "/" +
                          program + "' " + args + " </dev/null >'" + out.string() + "' 2>'" +
                          err.string() + "'";
  const int raw = std::system(cmd.c_str());
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  Outcome r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace rig
