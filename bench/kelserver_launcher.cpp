// kelserver_launcher.cpp - starting, stopping and killing kelserver.
#include "kelserver_launcher.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kel::bench {

namespace {

// True only when something accepts on the loopback port at this moment; a failed socket makes
// connect fail, so it reads as false.
bool canConnect(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
  ::close(s);
  return ok;
}

// Seeded from the process id so separate benchmark processes tend to draw different ports; each
// draw is an even port from 2000 to 4998, and 0 comes back after 100 taken ports.
int pickPort() {
  static std::mt19937 random(static_cast<unsigned>(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int port = 2 * std::uniform_int_distribution<int>(1000, 2499)(random);
    if (!canConnect(port))
      return port;
  }
  return 0;
}

} // namespace

const char *serverProgram() {
  const char *chosen = std::getenv("KEL_SERVER_PROGRAM");
  // An empty KEL_SERVER_PROGRAM counts as unset.
  return chosen != nullptr && *chosen != '\0' ? chosen : KELSERVER_PROGRAM;
}

// mkdtemp fills in the XXXXXX of pattern in place; the password goes to the user command on its
// standard input, and a non-zero pclose status yields an empty string.
std::string makeDataDir() {
  char pattern[] = "/tmp/kel-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    return {};
  const std::string dir = pattern;
  const std::string command =
      std::string(serverProgram()) + " user set " + kUser + " --data " + dir + " --low-cost >/dev/null";
  FILE *in = ::popen(command.c_str(), "w");
  if (in == nullptr)
    return {};
  std::fprintf(in, "%s\n", kPassword);
  if (::pclose(in) != 0)
    return {};
  return dir;
}

void removeDataDir(const std::string &dataDir) {
  // Only paths with makeDataDir's prefix are removed.
  if (dataDir.rfind("/tmp/kel-bench-", 0) == 0) {
    const std::string command = "rm -rf '" + dataDir + "'";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
  }
}

KelServer::~KelServer() {
  // SIGTERM gets up to 10 s before SIGKILL.
  if (pid_ > 0 && !stop(SIGTERM))
    stop(SIGKILL);
}

bool KelServer::start(const std::string &dataDir, const std::vector<std::string> &extraArguments) {
  return launch(dataDir, {"--data", dataDir}, extraArguments);
}

bool KelServer::startGateway(const std::string &logDir, const std::string &conninfo,
                             const std::vector<std::string> &extraArguments) {
  return launch(logDir, {"--postgres", conninfo}, extraArguments);
}

bool KelServer::launch(const std::string &logDir, const std::vector<std::string> &backendArguments,
                       const std::vector<std::string> &extraArguments) {
  // Cleared so exitStatus never reports an earlier process while this one runs.
  exitStatus_ = -1;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The first attempt reuses the previous port on a restart; each retry draws a fresh one.
    if (port_ == 0 || attempt > 0)
      port_ = pickPort();
    std::vector<std::string> arguments = {serverProgram(), "serve"};
    arguments.insert(arguments.end(), backendArguments.begin(), backendArguments.end());
    arguments.insert(arguments.end(), {"--port", std::to_string(port_)});
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char *> argv;
    for (std::string &argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Opened for appending, so each start adds to the same log; O_CLOEXEC closes this descriptor
    // at exec, while the dup2 copy on stderr stays open.
    const int log = ::open((logDir + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(log, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(log);
    // Polls every 20 ms for up to 10 s: an exited child records its status and moves on to the
    // next attempt; a port that accepts means success.
    for (int waited = 0; waited < 10000; waited += 20) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitStatus_ = status;
        pid_ = -1; // lost the port, or could not start
        break;
      }
      if (canConnect(port_))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Neither exited nor accepting within 10 s: killed before the next attempt.
    if (pid_ > 0)
      stop(SIGKILL);
  }
  return false;
}

bool KelServer::stop(int signal) {
  if (pid_ <= 0)
    return true;
  ::kill(pid_, signal);
  // Polls every 10 ms for up to 10 s; on timeout pid_ is kept so the caller can send a stronger
  // signal.
  for (int waited = 0; waited < 10000; waited += 10) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exitStatus_ = status;
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

} // namespace kel::bench
