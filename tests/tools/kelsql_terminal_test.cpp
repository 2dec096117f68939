// kelsql_terminal_test.cpp - kelsql on a pseudo-terminal, where it is
// interactive: Ctrl-C (SIGINT) during a running statement cancels it and
// the session goes on with a new connection, saying that the transaction
// that was open is gone.
#include "server_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kelsql::test {
namespace {

using Clock = std::chrono::steady_clock;

// kelsql as a child on a pseudo-terminal, its screen read back as text.
class Terminal {
public:
  explicit Terminal(const std::string &server) {
    const std::string password = std::string("KELSQL_PASSWORD=") + kelserver::test::kPassword;
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      putenv(const_cast<char *>(password.c_str()));
      putenv(const_cast<char *>("KELSQL_HISTORY="));
      putenv(const_cast<char *>("PAGER="));
      execl(KELSQL_PROGRAM, KELSQL_PROGRAM, "-s", server.c_str(), "-u", kelserver::test::kUser,
            "-d", "shop", "--create", static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
      close(master_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void type(const std::string &text) {
    ssize_t put = write(master_, text.data(), text.size());
    (void)put;
  }

  // Reads until the screen so far holds text, within timeoutMs.
  bool waitFor(const std::string &text, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (screen_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        return false;
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left)) <= 0)
        continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0)
        return false;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  const std::string &screen() const { return screen_; }

  // The exit status once the child has ended within timeoutMs, else -1.
  int exitStatus(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      char buffer[4096];
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, 0) > 0 && read(master_, buffer, sizeof buffer) > 0)
        continue; // drain, so the child never blocks on a full terminal
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
};

TEST(KelsqlTerminal, CtrlCCancelsARunningStatementAndTheSessionGoesOn) {
  kelserver::test::ServerProcess server;
  ASSERT_TRUE(server.started()) << server.log();
  Terminal terminal("127.0.0.1:" + std::to_string(server.port()));
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitFor("shop=> ", 10000)) << terminal.screen();

  terminal.type("BEGIN;\r");
  ASSERT_TRUE(terminal.waitFor("shop=*> ", 10000)) << terminal.screen();
  // Seconds of work for the server; the cancel comes long before its end.
  terminal.type("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c"
                " WHERE x < 50000000) SELECT count(*) FROM c;\r");
  ASSERT_TRUE(terminal.waitFor("count(*) FROM c;", 5000)) << terminal.screen();
  usleep(500000);
  const Clock::time_point interrupted = Clock::now();
  kill(terminal.pid(), SIGINT);
  ASSERT_TRUE(terminal.waitFor("reconnected to shop on", 10000)) << terminal.screen();
  EXPECT_LT(Clock::now() - interrupted, std::chrono::seconds(5))
      << "the cancel does not wait for the statement";
  EXPECT_EQ(terminal.screen().find("50000000\r\n"), std::string::npos) << "no result shown";
  EXPECT_NE(terminal.screen().find("kelsql: cancelled by closing the statement's connection"),
            std::string::npos)
      << terminal.screen();
  EXPECT_TRUE(terminal.waitFor("kelsql: the open transaction went with the old connection", 5000))
      << terminal.screen();
  EXPECT_TRUE(terminal.waitFor("\nshop=> ", 5000)) << "no transaction open any more";

  terminal.type("SELECT 6 * 7 AS answer;\r");
  EXPECT_TRUE(terminal.waitFor("42", 10000)) << terminal.screen();
  terminal.type("\\q\r");
  EXPECT_EQ(terminal.exitStatus(10000), 0) << terminal.screen();
}

} // namespace
} // namespace kelsql::test
