// server_process.cpp - start, probe and stop kelserver for tests.
#include "server_process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kelserver::test {

namespace {

sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binds a fresh socket to the loopback port and closes it at once, so the port is known free only
// at that moment; tryStart must still cope with another process taking it first.
bool portIsFree(int port) {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(port);
  const bool free = bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(probe);
  return free;
}

// True once something accepts a TCP connection on the loopback port; tryStart polls this to learn
// that the server is listening.
bool canConnect(int port) {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(port);
  const bool connected = connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(probe);
  return connected;
}

} // namespace

// The path comes from the KELSERVER_PROGRAM macro, so it is fixed when this file is compiled.
const char *serverProgram() { return KELSERVER_PROGRAM; }

bool setUser(const std::string &dataDir, const std::string &name, const std::string &password,
             const std::vector<std::string> &arguments) {
  // Each extra argument is wrapped in single quotes so the shell passes it as one word.
  std::string command = std::string(serverProgram()) + " user set " + name + " --data '" +
                        dataDir + "'";
  for (const std::string &argument : arguments)
    command += " '" + argument + "'";
  // With "w", the pipe feeds the command's standard input; its output goes to /dev/null so it
  // stays out of the test output.
  FILE *pipe = popen((command + " >/dev/null").c_str(), "w");
  if (!pipe)
    return false;
  std::fprintf(pipe, "%s\n", password.c_str());
  // pclose gives the command's wait status, so only a normal exit with status 0 counts as success.
  return pclose(pipe) == 0;
}

// Collects the output in 256-byte pieces until end of file; it returns an empty string when the
// pipe cannot be opened, and the exit status is not checked.
std::string listUsers(const std::string &dataDir) {
  const std::string command = std::string(serverProgram()) + " user list --data '" + dataDir + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return {};
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe))
    text += buffer;
  pclose(pipe);
  return text;
}

// Steps run in order: directory, then login user, then server; if any step fails, pid_ stays -1
// and started() is false.
ServerProcess::ServerProcess(const std::vector<std::string> &extraArguments) {
  char pattern[] = "/tmp/kelserver-test-XXXXXX";
  if (!mkdtemp(pattern))
    return;
  dataDir_ = pattern;
  logFile_ = dataDir_ + "/server.log";
  if (!setUser(dataDir_, kUser, kPassword, {"--low-cost"}))
    return;
  // Seeding from the pid and the clock keeps tests that start together from trying the same ports.
  std::mt19937 random(static_cast<unsigned>(getpid()) ^
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> pick(1000, 2499);
  for (int attempt = 0; attempt < 10 && pid_ <= 0; ++attempt) {
    // Doubling 1000..2499 gives an even port from 2000 to 4998, e.g. 1500 gives 3000; the loop
    // stops as soon as pid_ is set.
    const int port = pick(random) * 2;
    if (portIsFree(port))
      tryStart(port, extraArguments);
  }
}

bool ServerProcess::tryStart(int port, const std::vector<std::string> &extraArguments) {
  std::vector<std::string> arguments = {serverProgram(), "serve", "--data", dataDir_,
                                        "--listen", "127.0.0.1", "--port", std::to_string(port)};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  // Everything the child needs is made before fork: it may only exec.
  std::vector<char *> argv;
  for (std::string &argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Opened for appending, so the log keeps what earlier failed attempts wrote; dup2 in the child
  // makes a descriptor without FD_CLOEXEC, so stderr survives execv.
  const int log = open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const pid_t child = fork();
  if (child == 0) {
    // A test that crashes or is killed on its time-out must not leave the
    // server behind, holding the test runner's output open.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(log, STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the parent's atexit handlers and stream flushes
    // copied by fork.
    _exit(127);
  }
  close(log);
  if (child < 0)
    return false;
  pid_ = child;
  port_ = port;
  // running() treats exitStatus_ >= 0 as already exited, so a status left by an earlier attempt
  // must be cleared.
  exitStatus_ = -1;
  // Up to 10 s for the listener; a lost race for the port ends the process.
  for (int i = 0; i < 200; ++i) {
    if (!running()) {
      pid_ = -1;
      return false;
    }
    if (canConnect(port))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop(SIGKILL);
  pid_ = -1;
  return false;
}

ServerProcess::~ServerProcess() {
  // SIGTERM gets the default 10 s to work; SIGKILL is sent only if the process is still there
  // after that.
  if (pid_ > 0 && running() && stop(SIGTERM) < 0)
    stop(SIGKILL);
  // Setting KELSERVER_TEST_KEEP leaves the directory and its log in place for inspection.
  if (!dataDir_.empty() && std::getenv("KELSERVER_TEST_KEEP") == nullptr) {
    const std::string command = "rm -rf '" + dataDir_ + "'";
    [[maybe_unused]] int ignored = std::system(command.c_str());
  }
}

bool ServerProcess::running() {
  // Once waitpid has reaped the child, its status is cached here, so waitpid is never asked again
  // about a pid that is already gone.
  if (pid_ <= 0 || exitStatus_ >= 0)
    return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exitStatus_ = status;
    return false;
  }
  return true;
}

// Polls every 10 ms until timeoutMs; a result of -1 means the process may still be running.
int ServerProcess::stop(int signal, int timeoutMs) {
  if (!running())
    return exitStatus_;
  kill(pid_, signal);
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (!running())
      return exitStatus_;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

std::string ServerProcess::log() const {
  std::ifstream in(logFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace kelserver::test
