// Tests of what file permissions refuse. Root may write any file, and the suite runs as root in
// CI, so such a test runs its body in a child process that has given up root: there, a file
// without write permission really is one the program cannot write.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace unprivileged {

inline constexpr uid_t nobody = 65534;  // Debian's "nobody" and "nogroup"

// Runs `body` in a child process that is not root (that drops to nobody if the test runs as
// root) and whose current directory is /tmp. The body uses the ordinary EXPECT and ASSERT
// macros; a failure in the child fails the test.
inline void run(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
      std::fprintf(stderr, "cannot drop root for an unprivileged test\n");
      ::_exit(3);
    }
    if (::chdir("/tmp") != 0) ::_exit(4);
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child did not end normally";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged child failed (its messages are above)";
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the program open as `program_fd` (opened before root was given up, since the build folder
// may be closed to others) with `args`, in the folder `dir`, standard input from /dev/null and
// no terminal. Its output is caught in temporary files of /tmp, since `dir` may be read-only.
inline Outcome run_program(int program_fd, const std::vector<std::string>& args,
                           const std::string& dir) {
  char out[] = "/tmp/k40-out-XXXXXX", err[] = "/tmp/k40-err-XXXXXX";
  const int o = ::mkstemp(out), e = ::mkstemp(err);
  std::fflush(nullptr);
  const pid_t pid = o < 0 || e < 0 ? -1 : ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv;
    std::vector<std::string> words = {"k40eedi-sim"};
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::alarm(30);  // a program that got past its refusal must not hang the suite
    char term[] = "TERM=dumb";
    char* env[] = {term, nullptr};
    ::fexecve(program_fd, argv.data(), env);
    ::_exit(127);
  }
  Outcome r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (o >= 0) ::close(o);
  if (e >= 0) ::close(e);
  auto slurp = [](const std::string& name) {
    std::string s;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
      std::fclose(f);
    }
    return s;
  };
  r.out = slurp(out);
  r.err = slurp(err);
  ::unlink(out);
  ::unlink(err);
  return r;
}

}  // namespace unprivileged
