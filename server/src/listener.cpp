// listener.cpp - accept loop, session threads, limits and the stop.
#include "listener.h"

#include "engine.h"
#include "log.h"
#include "login_gate.h"
#include "memory_budget.h"
#include "postgres_engine.h"
#include "session.h"
#include "sqlite_engine.h"
#include "stop_signal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kelserver {

namespace {

// Clients beyond the limit that are still told why they are refused.
constexpr int kMaxRefusing = 4;
// How long a refused client has to send its login.
constexpr int kRefusalTimeout = 5;

// One accepted client: its thread, a flag the thread sets once runSession returns, and the link
// shared with the session. The flag and the link are shared pointers because both the thread and
// the accept loop hold them.
struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<SessionLink> link = std::make_shared<SessionLink>();
  std::string address; // the client's, without the port
  // Started beyond the limit only to refuse its login, and counted apart from serving sessions.
  bool refusing = false;
  // Shut down by makeRoom and no longer counted, though its thread runs until the session ends.
  bool evicted = false;
};

std::string addressOf(const std::string &peer) { return peer.substr(0, peer.rfind(':')); }

// When every slot is taken, a connection that has not logged in yet gives
// way to a newcomer: the oldest one of the address that holds the most such
// connections, if it holds more than one. So one address that opens
// connections and never logs in cannot keep the others out; logged-in
// sessions are never ended. True when one was ended.
bool makeRoom(std::list<Worker> &workers, const std::string &peer) {
  // Counts, per address, the serving connections that are neither evicted nor logged in.
  std::map<std::string, int> waiting;
  for (const Worker &worker : workers)
    if (!worker.refusing && !worker.evicted && !hasLoggedIn(*worker.link))
      ++waiting[worker.address];
  // Among equal counts, the first address in the map's order wins.
  const auto most = std::max_element(
      waiting.begin(), waiting.end(),
      [](const auto &a, const auto &b) { return a.second < b.second; });
  // Gives up when no connection is waiting or no address has two or more.
  if (most == waiting.end() || most->second < 2)
    return false;
  // Workers are appended as they start, so the first match is that address's oldest. One that
  // shutDownWaitingSession declines is passed over for the next.
  for (Worker &worker : workers)
    if (!worker.refusing && !worker.evicted && worker.address == most->first &&
        shutDownWaitingSession(*worker.link)) {
      worker.evicted = true;
      logLine("%s: a connection of %s without a login ends to make room (%d of them)",
              peer.c_str(), most->first.c_str(), most->second);
      return true;
    }
  // None of that address's connections could be shut down.
  return false;
}

int openListener(const ServerOptions &options) {
  // A passive, numeric-port lookup of the configured address; each result is tried in turn until
  // one socket binds and listens.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  const std::string port = std::to_string(options.port);
  const int error = getaddrinfo(options.address.c_str(), port.c_str(), &hints, &found);
  if (error != 0) {
    logLine("cannot resolve %s: %s", options.address.c_str(), gai_strerror(error));
    return -1;
  }
  int listener = -1;
  for (addrinfo *at = found; at && listener < 0; at = at->ai_next) {
    listener = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (listener < 0)
      continue;
    const int on = 1;
    // Lets a restarted server bind the port while old connections linger in TIME_WAIT; a failure
    // here is ignored.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A socket that fails to bind or listen is logged and closed, and the next address is tried.
    if (bind(listener, at->ai_addr, at->ai_addrlen) != 0 || listen(listener, 128) != 0) {
      logLine("cannot listen on %s:%d: %s", options.address.c_str(), options.port,
              std::strerror(errno));
      close(listener);
      listener = -1;
    }
  }
  freeaddrinfo(found);
  // -1 when no address could be used.
  return listener;
}

std::string peerName(const sockaddr_storage &address, socklen_t size) {
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr *>(&address), size, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "unknown peer";
  return std::string(host) + ":" + service;
}

void reapFinished(std::list<Worker> &workers) {
  for (auto it = workers.begin(); it != workers.end();) {
    // The flag is set only after runSession returns, so the join waits at most for the thread's
    // exit.
    if (it->finished->load()) {
      it->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

// Starts a session thread for client, or closes client when the server is
// full or no thread can be had.
SessionSettings sessionSettings(const ServerOptions &options, Engine *engine, LoginGate *gate) {
  SessionSettings settings;
  settings.engine = engine;
  settings.maxStatements = options.maxStatements;
  settings.requestTimeout = options.requestTimeout;
  settings.loginTimeout = options.loginTimeout;
  settings.idleTimeout = options.idleTimeout;
  settings.statementTimeout = options.statementTimeout;
  // The option is in MiB and is shifted to bytes after widening to 64 bits, so 64 gives 67108864.
  settings.maxSessionMemory = std::int64_t{options.maxSessionMemory} << 20;
  settings.loginGate = gate;
  return settings;
}

void startSession(std::list<Worker> &workers, int client, const std::string &peer,
                  const ServerOptions &options, Engine *engine, LoginGate *gate) {
  // Evicted workers count toward neither limit.
  int serving = 0, refusing = 0;
  for (const Worker &worker : workers)
    if (!worker.evicted)
      ++(worker.refusing ? refusing : serving);
  SessionSettings settings = sessionSettings(options, engine, gate);
  // At the limit, a newcomer is served normally if makeRoom ends a waiting connection, though the
  // evicted thread may still be ending. Otherwise the newcomer becomes a refusing session, unless
  // kMaxRefusing of those already run.
  if (serving >= options.maxConnections && !makeRoom(workers, peer)) {
    if (refusing >= kMaxRefusing) {
      logLine("%s: closed at once, too many connections", peer.c_str());
      close(client);
      return;
    }
    // A refusing session only has kRefusalTimeout to send its login and be told why it is refused.
    settings.refuseLogin = true;
    settings.requestTimeout = kRefusalTimeout;
    settings.loginTimeout = std::min(settings.loginTimeout, kRefusalTimeout);
  }
  const int on = 1;
  // Turns off Nagle's algorithm so each reply is sent at once rather than held back for more data.
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Worker worker;
  worker.refusing = settings.refuseLogin;
  worker.address = addressOf(peer);
  worker.link->socket = client;
  settings.link = worker.link;
  try {
    // The lambda copies client, peer and settings and shares finished, so nothing it uses lives in
    // this function's frame.
    worker.thread = std::thread([client, peer, settings, finished = worker.finished] {
      runSession(client, peer, settings);
      finished->store(true);
    });
  } catch (const std::system_error &error) {
    logLine("%s: closed, no thread: %s", peer.c_str(), error.what());
    close(client);
    return;
  }
  logLine("%s: connected%s", peer.c_str(), settings.refuseLogin ? " beyond the limit" : "");
  // The worker is kept only once its thread runs; moving it keeps the shared flag and link the
  // thread holds.
  workers.push_back(std::move(worker));
}

} // namespace

int runServer(const ServerOptions &options) {
  // The data directory is checked only for the SQLite backend.
  struct stat info {};
  if (options.postgres.empty() &&
      (stat(options.dataDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    logLine("data directory %s does not exist", options.dataDir.c_str());
    return 1;
  }
  // Memory accounting and the stop pipe are set up before any session can start.
  if (!installMemoryAccounting()) {
    logLine("cannot count SQLite's memory");
    return 1;
  }
  if (!installStopSignal()) {
    logLine("cannot create the stop pipe: %s", std::strerror(errno));
    return 1;
  }
  const int listener = openListener(options);
  if (listener < 0)
    return 1;
  if (options.postgres.empty())
    logLine("listening on %s:%d, data directory %s", options.address.c_str(), options.port,
            options.dataDir.c_str());
  else
    logLine("listening on %s:%d, in front of PostgreSQL", options.address.c_str(), options.port);

  SqlLimits limits;
  limits.maxValueSize = options.maxValueSize;
  const std::unique_ptr<Engine> engine = options.postgres.empty()
                                             ? makeSqliteEngine(options.dataDir, limits)
                                             : makePostgresEngine(options.postgres);
  LoginGate gate(options.maxHashing);
  std::list<Worker> workers;
  // Each pass reaps finished sessions, whether poll woke for a client, for the stop pipe, on its
  // timeout or on an error.
  while (!stopRequested()) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {stopDescriptor(), POLLIN, 0}};
    // The timeout only paces the reaping of finished sessions.
    const int ready = poll(fds, 2, 1000);
    reapFinished(workers);
    // With nothing to accept, or with the stop pipe awake, the loop goes back to check
    // stopRequested.
    if (ready <= 0 || fds[1].revents)
      continue;
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int client = accept4(listener, reinterpret_cast<sockaddr *>(&address), &size,
                               SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EMFILE || errno == ENFILE)
        poll(nullptr, 0, 100); // out of descriptors: let sessions end first
      continue;
    }
    // The peer's name is computed once and used both for the logs and for makeRoom's address.
    startSession(workers, client, peerName(address, size), options, engine.get(), &gate);
  }

  // No new clients are accepted from here on. Joining blocks until every remaining session
  // returns, refusing and evicted ones included.
  logLine("stopping: %zu connection(s) to end", workers.size());
  close(listener);
  for (Worker &worker : workers)
    worker.thread.join();
  logLine("stopped");
  return 0;
}

} // namespace kelserver
