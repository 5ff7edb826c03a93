/*
 * Forks, executes the program and waits for it, telling one that never started from one that ran
 * and failed. A successful exec closes the report pipe, so the parent reads end of file; a failed
 * one sends its errno.
 */
#include "updates/root_step/run_program.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvalex_platform::updates::root_step {

namespace {

using quorvalex_core::err;

// The pointers borrow from `texts`, which must outlive the result; the null ends the list for
// execve.
std::vector<char*> words_of(const std::vector<std::string>& texts) {
  std::vector<char*> words;
  for (const auto& text : texts) words.push_back(const_cast<char*>(text.c_str()));
  words.push_back(nullptr);
  return words;
}

}  // namespace

quorvalex_core::Result<int, std::string> run_program(const std::vector<std::string>& argv,
                                                     const std::vector<std::string>& environment) {
  if (argv.empty() || !argv[0].starts_with('/')) return err(std::string("the program is not named by its absolute path"));
  // Built before the fork, so the child allocates no memory before its exec.
  auto words = words_of(argv);
  auto settings = words_of(environment);
  // The child tells a failed exec through this pipe, which the exec itself closes.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return err(std::string(std::strerror(errno)));
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return err(std::string(std::strerror(error)));
  }
  if (child == 0) {
    ::close(report[0]);
    ::execve(words[0], words.data(), settings.data());
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int exec_error = 0;
  ssize_t got;
  // End of file can arrive only because the parent has closed its own write end above.
  do got = ::read(report[0], &exec_error, sizeof exec_error);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  // The child is reaped before the exec error is reported, so a failed start leaves no zombie.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return err(std::string(std::strerror(errno)));
  }
  if (got == static_cast<ssize_t>(sizeof exec_error)) return err(std::string(std::strerror(exec_error)));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program killed by signal 9 gives 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace quorvalex_platform::updates::root_step
