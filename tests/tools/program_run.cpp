// program_run.cpp - fork, exec, and a poll loop over three pipes with a
// deadline.
#include "program_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX environ is read to copy this process's environment for the child.
extern char **environ;

namespace kelsql::test {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps every NAME=value entry of this process except those starting with "KELSQL_", then appends
// extra. Nothing removes duplicates, so an entry in extra simply follows any inherited one with
// the same name.
std::vector<std::string> childEnvironment(const std::vector<std::string> &extra) {
  std::vector<std::string> result;
  for (char **entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "KELSQL_", 7) != 0)
      result.emplace_back(*entry);
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// Returns the null-terminated pointer array execve expects. The pointers point into texts, so they
// stay valid only while texts lives unchanged.
std::vector<char *> pointersTo(std::vector<std::string> &texts) {
  std::vector<char *> pointers;
  for (std::string &text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

} // namespace

ProgramRun runProgram(const std::vector<std::string> &arguments, const std::string &input,
                      const std::vector<std::string> &environment, int timeoutMs) {
  ProgramRun run;
  // Everything the child needs is made before fork: it may only exec.
  std::vector<std::string> argumentCopy = arguments;
  std::vector<std::string> environmentCopy = childEnvironment(environment);
  std::vector<char *> argv = pointersTo(argumentCopy);
  std::vector<char *> envp = pointersTo(environmentCopy);

  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends from leaking into the exec'd program. The dup2 copies
  // do not carry close-on-exec, so the child's stdin, stdout and stderr survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return run;
  const pid_t child = fork();
  if (child == 0) {
    // A new session detaches the child from any controlling terminal.
    setsid();
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed. _exit skips this process's atexit handlers and stdio
    // flushing, which must not run in the forked copy.
    _exit(127);
  }
  // The parent closes the child's pipe ends so that read returns end of file once every writer in
  // the child has closed.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (child < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return run;
  }

  // A reader that stops early must not kill this process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  int toChild = in[1];
  // Empty input closes stdin at once, so the child reads end of file immediately.
  if (input.empty()) {
    close(toChild);
    toChild = -1;
  }
  int fromChild[2] = {out[0], err[0]};
  std::string *sinks[2] = {&run.out, &run.err};
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

  // Loops until both output pipes reach end of file or the deadline passes. The remaining time is
  // recomputed on each pass.
  while (fromChild[0] >= 0 || fromChild[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    // Entries set to -1 are ignored by poll, so closed pipes can stay in the array.
    pollfd fds[3] = {{fromChild[0], POLLIN, 0}, {fromChild[1], POLLIN, 0}, {toChild, POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
      break;
    for (int i = 0; i < 2; ++i) {
      // revents can also be POLLHUP or POLLERR. read then returns 0 or fails, and the pipe is
      // closed.
      if (fds[i].revents == 0)
        continue;
      char buffer[4096];
      const ssize_t got = read(fromChild[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fromChild[i]);
        fromChild[i] = -1;
      }
    }
    if (fds[2].revents != 0) {
      const ssize_t put = write(toChild, input.data() + written, input.size() - written);
      if (put > 0)
        written += static_cast<std::size_t>(put);
      // A failed write (EPIPE comes back as an error because SIGPIPE is ignored) or a completed
      // input closes stdin, giving the child end of file.
      if (put < 0 || written == input.size()) {
        close(toChild);
        toChild = -1;
      }
    }
  }
  for (int fd : {fromChild[0], fromChild[1], toChild})
    if (fd >= 0)
      close(fd);

  if (run.timedOut)
    kill(child, SIGKILL);
  int status = 0;
  // The pipes have closed, so the child has ended or is about to.
  for (int waited = 0; waited < 5000; waited += 10) {
    if (waitpid(child, &status, WNOHANG) == child) {
      if (WIFEXITED(status) && !run.timedOut)
        run.exitStatus = WEXITSTATUS(status);
      return run;
    }
    usleep(10000);
  }
  // The child is still alive after the grace period, so it is killed and reaped with a blocking
  // wait.
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return run;
}

} // namespace kelsql::test
