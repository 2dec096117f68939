// kelserver_launcher.h - a kelserver process on 127.0.0.1 for the server
// benchmarks and the soak: a data directory with user "u" (password "pw",
// hashed at the lowest cost), and a server that can be stopped, killed and
// started again on the same directory.
#ifndef KEL_BENCH_KELSERVER_LAUNCHER_H
#define KEL_BENCH_KELSERVER_LAUNCHER_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace kel::bench {

constexpr const char *kUser = "u";
constexpr const char *kPassword = "pw";

// A fresh temporary data directory holding the user; empty on failure.
std::string makeDataDir();

// Removes a data directory made by makeDataDir.
void removeDataDir(const std::string &dataDir);

class KelServer {
public:
  KelServer() = default;
  ~KelServer();
  KelServer(const KelServer &) = delete;
  KelServer &operator=(const KelServer &) = delete;

  // Starts kelserver on dataDir at a free even port (the same one as before
  // on a restart when it is still free), its log appended to dataDir/log,
  // and waits up to 10 s until it accepts. The process inherits the
  // caller's CPU affinity and file limit.
  bool start(const std::string &dataDir, const std::vector<std::string> &extraArguments = {});
  // The same for kelserver in front of PostgreSQL (--postgres conninfo):
  // no data directory; the log goes to logDir/log.
  bool startGateway(const std::string &logDir, const std::string &conninfo,
                    const std::vector<std::string> &extraArguments = {});
  // Sends signal and waits up to 10 s for the exit; true when it ended.
  bool stop(int signal);
  // How the last process ended, as waitpid tells it; -1 while unknown.
  int exitStatus() const { return exitStatus_; }

  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

private:
  bool launch(const std::string &logDir, const std::vector<std::string> &backendArguments,
              const std::vector<std::string> &extraArguments);

  pid_t pid_ = -1;
  int port_ = 0;
  int exitStatus_ = -1;
};

// The kelserver program: KEL_SERVER_PROGRAM from the environment (for
// example a sanitizer build), else the one built beside the benchmarks.
const char *serverProgram();

} // namespace kel::bench

#endif
