// server_process.h - a real kelserver process for a test, on loopback.
#ifndef KELSERVER_TEST_SERVER_PROCESS_H
#define KELSERVER_TEST_SERVER_PROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace kelserver::test {

constexpr const char *kUser = "tester";
constexpr const char *kPassword = "secret word";

// Owns a temporary data directory holding user kUser with kPassword (hashed
// at the lowest cost) and a kelserver serving it on 127.0.0.1 at a free
// even port from 2000 to 4998. The process is stopped and the directory
// removed when the object goes.
class ServerProcess {
public:
  explicit ServerProcess(const std::vector<std::string> &extraArguments = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;

  // False when no server could be started; log() may say why.
  bool started() const { return pid_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string &dataDir() const { return dataDir_; }
  // True while the process has not exited.
  bool running();
  // Sends signal and waits up to timeoutMs for the exit. The exit status
  // (as from waitpid), or -1 when it did not end in time.
  int stop(int signal, int timeoutMs = 10000);
  // Everything the server wrote to standard error so far.
  std::string log() const;

private:
  bool tryStart(int port, const std::vector<std::string> &extraArguments);

  std::string dataDir_;
  std::string logFile_;
  int port_ = 0;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

// Runs "kelserver user set name --data dataDir arguments..." with password
// on standard input; true when it succeeds.
bool setUser(const std::string &dataDir, const std::string &name, const std::string &password,
             const std::vector<std::string> &arguments);

// Runs "kelserver user list --data dataDir"; its output.
std::string listUsers(const std::string &dataDir);

// The kelserver program under test.
const char *serverProgram();

} // namespace kelserver::test

#endif
