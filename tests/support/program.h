// Runs one of the built programs as a user would from a script: in a given folder, with no
// terminal (standard input from /dev/null, TERM=dumb), its output caught. The backups of its
// writes go to the XDG_STATE_HOME of the test (ctest gives each test the build's scratch folder),
// else to that folder, never under $HOME.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rig {

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out, err;
};

// `program` (a file of the build folder) with `args` (shell words) in the folder `dir`.
inline Outcome run_program(const std::filesystem::path& dir, const std::string& program,
                           const std::string& args) {
  const std::filesystem::path out = dir / ".out", err = dir / ".err";
  const std::string cmd = "cd '" + dir.string() + "' && XDG_STATE_HOME=\"${XDG_STATE_HOME:-" K40_BINARY_DIR
                          "/test-state}\" TERM=dumb '" K40_BINARY_DIR "/" +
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
