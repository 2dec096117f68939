// connecting.cpp - a watcher thread for the notice, and a table of advice
// keyed by what the library reported.
#include "connecting.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelsql {

namespace {

// One line of advice for errors whose SQLSTATE and message start match.
struct Advice {
  const char *sqlState;
  const char *messageStart; // "" matches any message
  const char *text;         // "%s" stands for the server's name
};

// For each error, the first entry whose state and message start match wins, so the order of
// entries matters; an empty messageStart matches any message because rfind of "" at 0 returns 0.
constexpr Advice kAdvice[] = {
    {"08004", "Connection refused",
     "nothing accepts connections at %s: is the server running, and on this port? "
     "(-s HOST:PORT; scripts/run.sh starts one)"},
    {"08001", "Invalid server port",
     "the port of %s cannot be used: ports are even numbers from 1024 to 5000"},
    {"08001", "Invalid server name", "the host of %s is not known: check its spelling"},
    {"08001", "Cannot connect", "%s cannot be reached: check the host and the network"},
    {"08004", "No such database",
     "the server has no such database: check the name, or add --create to create it"},
    {"28000", "", "the server refused the user id or password"},
    {"S1T00", "", "%s accepted the connection but did not answer the login in time"},
    {"08S01", "", "%s closed the connection during the login"},
};

// Replaces only the first "%s"; a text without it comes back unchanged.
std::string fill(const char *text, const std::string &server) {
  std::string result(text);
  const std::size_t at = result.find("%s");
  if (at != std::string::npos)
    result.replace(at, 2, server);
  return result;
}

} // namespace

std::string serverName(const ConnectionOptions &options) {
  return options.server.empty() ? "this computer" : options.server;
}

bool connectNoticed(const ConnectionOptions &options, const std::string &password, Link *link,
                    std::vector<QueuedError> *errors, std::ostream &notices) {
  // The mutex, condition and flag live in this frame and the watcher captures them by reference,
  // so it must be joined before they go out of scope.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  const int limit = options.connectTimeout;
  const std::string server = serverName(options);
  const std::string database = options.database;
  // The watcher only writes a line; every library call stays on this thread.
  std::thread watcher([&] {
    std::unique_lock<std::mutex> lock(mutex);
    // Returns true when done is set before kConnectNoticeMs, and then no notice is written; the
    // predicate also covers a notify that arrives before the wait begins.
    if (finished.wait_for(lock, std::chrono::milliseconds(kConnectNoticeMs), [&] { return done; }))
      return;
    notices << "kelsql: still connecting to " << database << " on " << server
            << ": waiting for the server to accept (a refusal is retried for " << limit
            << " s, --connect-timeout) and to answer the login\n";
    notices.flush();
  });
  // The connect blocks here on the calling thread; the watcher only writes to notices.
  const bool opened = openLink(options, password, link, errors);
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Setting done under the lock means the watcher cannot test the flag, miss the change, and
    // then wait out the full time.
    done = true;
  }
  finished.notify_one();
  watcher.join();
  return opened;
}

std::string connectAdvice(const std::vector<QueuedError> &errors,
                          const ConnectionOptions &options) {
  std::string lines;
  // Adds at most one line per error, and nothing for errors with no matching entry; two matching
  // errors give two lines.
  for (const QueuedError &error : errors)
    for (const Advice &advice : kAdvice)
      if (error.sqlState == advice.sqlState &&
          error.message.rfind(advice.messageStart, 0) == 0) {
        lines += "kelsql: " + fill(advice.text, serverName(options)) + "\n";
        break;
      }
  return lines;
}

} // namespace kelsql
