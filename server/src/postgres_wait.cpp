// postgres_wait.cpp - poll, consume, cancel.
#include "postgres_wait.h"

#include "postgres_sql_state.h"

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace kelserver {

namespace {

using Clock = std::chrono::steady_clock;

// The longest slice of one wait, so the watch is asked often enough.
constexpr int kSliceMs = 50;
// How long a cancelled command may still take to end before the
// connection is given up as broken.
constexpr auto kCancelGrace = std::chrono::seconds(5);

// How long a command gets when nobody watches it.
constexpr auto kUnwatchedTime = std::chrono::seconds(10);
// How long COPY data may keep coming after its cancel.
constexpr auto kCopyDrainTime = std::chrono::seconds(10);

constexpr const char *kCopyRefused = "COPY from or to the client is not available";

// Waits up to kSliceMs for the server's socket, then reads what came.
// False when the connection failed.
bool awaitInput(PGconn *conn) {
  pollfd fd{PQsocket(conn), POLLIN, 0};
  if (fd.fd < 0)
    return false;
  if (poll(&fd, 1, kSliceMs) > 0 && PQconsumeInput(conn) == 0)
    return false;
  return true;
}

// Throws away COPY data until the command ends (a cancel asks it to).
void drainCopyOut(PGconn *conn) {
  cancelCommand(conn);
  const auto until = Clock::now() + kCopyDrainTime;
  while (Clock::now() < until) {
    char *buffer = nullptr;
    const int n = PQgetCopyData(conn, &buffer, 1);
    if (buffer)
      PQfreemem(buffer);
    if (n > 0)
      continue;
    if (n < 0 || !awaitInput(conn))
      return;
  }
  const int socket = PQsocket(conn);
  if (socket >= 0)
    shutdown(socket, SHUT_RDWR);
}

// The first line of text, without its trailing white space.
std::string firstLine(const char *text) {
  std::string line = text ? text : "";
  const std::size_t end = line.find('\n');
  if (end != std::string::npos)
    line.erase(end);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
    line.pop_back();
  return line;
}

} // namespace

void cancelCommand(PGconn *conn) {
  PGcancel *cancel = PQgetCancel(conn);
  if (!cancel)
    return;
  char error[256];
  PQcancel(cancel, error, sizeof error);
  PQfreeCancel(cancel);
}

PgResult nextResult(PGconn *conn, WorkWatch *watch, bool *cancelled) {
  // Without a watch, the command counts as cancelled from the start: it
  // gets the grace time and no more.
  Clock::time_point cancelledAt{};
  if (!watch)
    cancelledAt = Clock::now() - kCancelGrace + kUnwatchedTime;
  for (;;) {
    const int flushed = PQflush(conn);
    if (flushed < 0)
      return PgResult(PQgetResult(conn));
    if (flushed == 0 && !PQisBusy(conn))
      return PgResult(PQgetResult(conn));
    pollfd fd{PQsocket(conn), static_cast<short>(POLLIN | (flushed == 1 ? POLLOUT : 0)), 0};
    if (fd.fd < 0)
      return PgResult(PQgetResult(conn));
    const int ready = poll(&fd, 1, kSliceMs);
    if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP)) && PQconsumeInput(conn) == 0)
      return PgResult(PQgetResult(conn));
    if (!*cancelled && watch && mustInterrupt(*watch)) {
      cancelCommand(conn);
      *cancelled = true;
      cancelledAt = Clock::now();
    } else if (cancelledAt != Clock::time_point{} && Clock::now() - cancelledAt > kCancelGrace) {
      // The server does not answer even its cancel: the connection is lost
      // to this session.
      const int socket = PQsocket(conn);
      if (socket >= 0)
        shutdown(socket, SHUT_RDWR);
      PQconsumeInput(conn);
      return PgResult(PQgetResult(conn));
    }
  }
}

PgResult lastResult(PGconn *conn, WorkWatch *watch, bool *cancelled) {
  PgResult kept;
  // A command yields few results; the bound guards against a server that
  // keeps sending.
  for (int i = 0; i < 1000000; ++i) {
    PgResult result = nextResult(conn, watch, cancelled);
    if (!result)
      break;
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COPY_IN)
      PQputCopyEnd(conn, kCopyRefused);
    else if (status == PGRES_COPY_OUT)
      drainCopyOut(conn);
    else if (status == PGRES_COPY_BOTH) {
      const int socket = PQsocket(conn);
      if (socket >= 0)
        shutdown(socket, SHUT_RDWR);
    }
    if (PQstatus(conn) == CONNECTION_BAD && !kept) {
      kept = std::move(result);
      break;
    }
    if (!kept || succeeded(kept.get()))
      kept = std::move(result);
  }
  return kept;
}

bool succeeded(const PGresult *result) {
  if (!result)
    return false;
  const ExecStatusType status = PQresultStatus(result);
  return status != PGRES_FATAL_ERROR && status != PGRES_BAD_RESPONSE &&
         status != PGRES_NONFATAL_ERROR && status != PGRES_COPY_IN &&
         status != PGRES_COPY_OUT && status != PGRES_COPY_BOTH;
}

Failure postgresFailure(PGconn *conn, const PGresult *result, bool cancelled) {
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)
    return Failure{"37000", 0, kCopyRefused};
  const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message =
      firstLine(result && PQresultStatus(result) == PGRES_FATAL_ERROR
                    ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)
                    : nullptr);
  if (message.empty())
    message = firstLine(PQerrorMessage(conn));
  if (!state || PQstatus(conn) == CONNECTION_BAD) {
    if (message.empty())
      message = "the connection to PostgreSQL was lost";
    return Failure{"08S01", 0, "PostgreSQL: " + message};
  }
  if (cancelled && std::strcmp(state, "57014") == 0)
    return Failure{"S1008", 0, "Interrupted"};
  return Failure{sqlStateForPostgres(state), 0, message + " (SQLSTATE " + state + ")"};
}

} // namespace kelserver
