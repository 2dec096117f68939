// session.cpp - the request dispatch of one connection.
#include "session.h"

#include "engine.h"
#include "log.h"
#include "login_gate.h"
#include "memory_budget.h"
#include "plain_name.h"
#include "request.h"
#include "statement.h"
#include "stop_signal.h"
#include "wire_io.h"
#include "work_watch.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kelserver {

namespace {

using namespace keldbc;

// Texts bound to one statement before an execution, at most.
constexpr std::size_t kMaxBoundTexts = 1000;
// What a bound text costs the session beyond its characters.
constexpr std::size_t kBoundTextOverhead = sizeof(std::string);

constexpr ErrorText kTooManyTexts{"07001", "Too many parameter texts bound"};

// One client's session on this server: its connection, its login and
// database, its statements and what it may still take.
struct ClientSession {
  ClientSession(int socket_, std::string peer_, const SessionSettings &settings_)
      : stream(socket_), peer(std::move(peer_)), settings(settings_),
        budget(settings_.maxSessionMemory) {
    watch.socket = socket_;
    watch.statementTimeoutMs = settings_.statementTimeout * 1000;
  }

  RequestStream stream; // the client's socket and what it has sent
  std::string peer;
  const SessionSettings &settings;
  MemoryBudget budget;
  WorkWatch watch;
  WireClock::time_point connected = WireClock::now();
  std::size_t boundBytes = 0; // charged to budget for the texts bound
  std::unique_ptr<Connection> connection;
  std::string database;
  std::string user;
  std::map<std::int32_t, Statement> statements;
  std::int32_t lastId = 0;
};

// What goes back for one request: error replies, then the final reply.
struct Answer {
  std::vector<Failure> errors;
  std::int32_t value = 0;
  Reply final; // its payload, when it has one
  bool endSession = false;
};

Answer failed(const Request &request, Failure failure) {
  Answer answer;
  answer.errors.push_back(std::move(failure));
  answer.value = opcodeFacts(request.opcode).failureValue;
  return answer;
}

Answer done(std::int32_t value) {
  Answer answer;
  answer.value = value;
  return answer;
}

// The address part of "host:port".
std::string hostOf(const std::string &peer) { return peer.substr(0, peer.rfind(':')); }

WireClock::time_point loginDeadline(const ClientSession &session) {
  return session.connected + std::chrono::seconds(session.settings.loginTimeout);
}

// Checks the credentials, in turn with the other sessions' checks, and opens
// the database. A refusal of the credentials is answered no sooner than any
// other would be.
bool logIn(ClientSession &session, const LoginFields &fields, Failure *refusal) {
  LoginGate *gate = session.settings.loginGate;
  const std::string address = hostOf(session.peer);
  if (gate && !gate->enter(address, loginDeadline(session))) {
    *refusal = failureOf(errors::kLoginsBusy);
    return false;
  }
  const auto start = WireClock::now();
  LoginTicket ticket;
  Engine &engine = *session.settings.engine;
  const bool accepted = engine.checkCredentials(fields, loginDeadline(session), &ticket, refusal);
  if (gate) {
    // Only refused credentials are paced; a backend's other refusals come
    // after the credentials passed.
    const bool credentialsPassed = accepted || refusal->sqlState != errors::kLoginRefused.sqlState;
    gate->leave(address, credentialsPassed, WireClock::now() - start);
    if (!credentialsPassed)
      sleepUntil(gate->refusalTime(start));
  }
  if (!accepted)
    return false;
  session.connection = engine.open(fields, ticket, &session.watch, &session.budget, refusal);
  return session.connection != nullptr;
}

Answer handleLogin(ClientSession &session, const Request &request) {
  if (session.connection)
    return failed(request, failureOf(errors::kAlreadyLoggedIn));
  const LoginFields fields = loginFields(request);
  const std::string user = printable(fields.user), database = printable(fields.database),
                    location = printable(fields.location);
  Answer answer;
  if (session.settings.refuseLogin) {
    answer = failed(request, failureOf(errors::kTooManyConnections));
  } else {
    Failure refusal;
    if (logIn(session, fields, &refusal)) {
      session.database = std::string(fields.database);
      session.user = std::string(fields.user);
      if (session.settings.link) {
        const std::lock_guard<std::mutex> lock(session.settings.link->mutex);
        session.settings.link->loggedIn = true;
      }
      logLine("%s: login of user '%s' to database '%s' at location '%s'%s accepted",
              session.peer.c_str(), user.c_str(), database.c_str(), location.c_str(),
              fields.recordMode ? " in record mode" : "");
      return done(1);
    }
    answer = failed(request, refusal);
  }
  logLine("%s: login of user '%s' to database '%s' refused: %s %s", session.peer.c_str(),
          user.c_str(), database.c_str(), answer.errors[0].sqlState.c_str(),
          answer.errors[0].message.c_str());
  answer.endSession = true;
  return answer;
}

Answer handleCreate(ClientSession &session, const Request &request) {
  if (session.statements.size() >= static_cast<std::size_t>(session.settings.maxStatements) ||
      session.lastId == std::numeric_limits<std::int32_t>::max())
    return failed(request, failureOf(errors::kTooManyStatements));
  Statement statement;
  statement.id = ++session.lastId;
  session.statements.emplace(statement.id, std::move(statement));
  return done(session.lastId);
}

// Numbers beyond a signed byte go out as its largest.
keldbc::ColumnDescription descriptionOf(const ColumnInfo &info) {
  keldbc::ColumnDescription column;
  column.sqlType = info.type.sqlType;
  column.number1 = static_cast<std::int8_t>(std::min(info.type.precision, 127));
  column.number2 = static_cast<std::int8_t>(std::min(info.type.scale, 127));
  column.code1 = static_cast<std::int8_t>(info.nullable);
  column.code2 = static_cast<std::int8_t>(info.updatable);
  column.name = info.name;
  column.table = info.table;
  column.typeName = info.type.typeName;
  return column;
}

bool isUsableCursorName(std::string_view name) {
  return isPlainName(name) && foldCase(name.substr(0, 7)) != "sql_cur";
}

Answer handleSetCursorName(ClientSession &session, Statement &statement, const Request &request) {
  const std::string_view name = requestText(request);
  if (!isUsableCursorName(name))
    return failed(request, failureOf(errors::kInvalidCursorName));
  for (const auto &[id, other] : session.statements)
    if (id != statement.id && foldCase(cursorNameOf(other)) == foldCase(name))
      return failed(request, failureOf(errors::kDuplicateCursorName));
  statement.cursorName = std::string(name);
  return done(1);
}

// Requests that work on an existing statement.
Answer handleStatement(ClientSession &session, Statement &statement, const Request &request) {
  Failure failure;
  switch (request.opcode) {
  case DBC_DELETE_STM:
    session.statements.erase(statement.id);
    return done(1);
  case DBC_CLOSE_CURSOR:
    closeCursor(statement);
    return done(1);
  case DBC_SET_CURSOR_NAME:
    return handleSetCursorName(session, statement, request);
  case DBC_GET_CURSOR_NAME: {
    Answer answer = done(1);
    answer.final.length = buildCursorNamePayload(answer.final.bytes, cursorNameOf(statement));
    return answer;
  }
  case DBC_PREPARE:
    if (!prepareStatement(*session.connection, session.database, statement, requestText(request),
                          &failure))
      return failed(request, failure);
    return done(1);
  case DBC_EXEC_DIRECT:
    if (!prepareStatement(*session.connection, session.database, statement, requestText(request),
                          &failure) ||
        !executeStatement(statement, &failure))
      return failed(request, failure);
    return done(1);
  case DBC_EXECUTE:
    if (!executeStatement(statement, &failure))
      return failed(request, failure);
    return done(1);
  case DBC_BIND_PARAM: {
    if (statement.boundTexts.size() >= kMaxBoundTexts)
      return failed(request, failureOf(kTooManyTexts));
    const std::string_view text = requestText(request);
    if (!charge(session.budget, text.size() + kBoundTextOverhead))
      return failed(request, failureOf(errors::kSessionMemory));
    session.boundBytes += text.size() + kBoundTextOverhead;
    statement.boundTexts.emplace_back(text);
    return done(1);
  }
  case DBC_ROW_COUNT:
    if (!statement.executed)
      return failed(request, failureOf(errors::kNotExecuted));
    return done(statement.rowCount);
  case DBC_COL_COUNT:
    if (!statement.prepared)
      return failed(request, failureOf(errors::kNotPrepared));
    return done(static_cast<std::int32_t>(statement.columns.size()));
  case DBC_CURSOR_NEXT: {
    const std::int32_t row = advanceCursor(statement, &failure);
    return row < 0 ? failed(request, failure) : done(row);
  }
  case DBC_GET_COL_ATTR: {
    const ColumnInfo *info = nullptr;
    if (!describeColumn(statement, requestNumber(request, columnRequest::kColumn), &info,
                        &failure))
      return failed(request, failure);
    Answer answer = done(1);
    answer.final.length = buildColumnPayload(answer.final.bytes, descriptionOf(*info));
    return answer;
  }
  case DBC_GET_VALUE: {
    EncodedValue value;
    if (!readValue(statement, requestNumber(request, valueRequest::kRow),
                   requestNumber(request, valueRequest::kColumn), &value, &failure))
      return failed(request, failure);
    Answer answer = done(value.present ? 1 : 0);
    answer.final.length = buildValuePayload(answer.final.bytes, value.sqlType, value.bytes,
                                             value.present ? value.size : 0);
    // The client queues this warning and still takes the value.
    if (value.truncated)
      answer.errors.push_back(failureOf(errors::kValueTruncated));
    return answer;
  }
  default:
    return failed(request, failureOf(errors::kMalformedRequest));
  }
}

// Gives back to the budget what texts executions and deletions dropped.
void settleBoundTexts(ClientSession &session) {
  std::size_t bytes = 0;
  for (const auto &entry : session.statements)
    for (const std::string &text : entry.second.boundTexts)
      bytes += text.size() + kBoundTextOverhead;
  if (bytes < session.boundBytes)
    release(session.budget, session.boundBytes - bytes);
  session.boundBytes = bytes;
}

// Names the limit behind an interrupted or starved request.
void explainLimits(ClientSession &session, Answer &answer) {
  for (Failure &failure : answer.errors) {
    if (failure.sqlState == "S1008" && session.watch.why == Interruption::TimedOut)
      failure = failureOf(errors::kStatementTimeout);
    else if (failure.sqlState == "S1001" && session.budget.exceeded)
      failure = failureOf(errors::kSessionMemory);
  }
}

Answer dispatch(ClientSession &session, const Request &request) {
  if (request.opcode == DBC_CONNECT)
    return handleLogin(session, request);
  if (!session.connection)
    return failed(request, failureOf(errors::kNotLoggedIn));
  if (request.opcode == DBC_CREATE_STM)
    return handleCreate(session, request);
  const auto found = session.statements.find(statementIdOf(request));
  if (found == session.statements.end())
    return failed(request, failureOf(errors::kInvalidStatement));
  return handleStatement(session, found->second, request);
}

// One request with its work watched: the statement timeout runs, the
// socket is looked at, and the budget's overrun is noticed.
Answer handle(ClientSession &session, const Request &request) {
  session.budget.exceeded = false;
  beginWork(session.watch);
  Answer answer = dispatch(session, request);
  endWork(session.watch);
  if (request.opcode != DBC_BIND_PARAM)
    settleBoundTexts(session);
  explainLimits(session, answer);
  return answer;
}

// Sends the replies in one write, so they leave in one segment.
bool reply(ClientSession &session, const Request &request, Answer &answer) {
  std::vector<std::uint8_t> bytes;
  auto append = [&bytes](const Reply &reply) {
    bytes.insert(bytes.end(), reply.bytes, reply.bytes + reply.length);
  };
  for (const Failure &failure : answer.errors)
    append(errorReply(request.requestId, failure));
  finishDoneReply(&answer.final, request.requestId, answer.value);
  append(answer.final);
  return sendBytes(session.stream.socket, bytes.data(), bytes.size(), session.settings.requestTimeout);
}

void serve(ClientSession &session) {
  Request request;
  for (;;) {
    // Checked before reading, so a client that keeps sending is still let
    // go at the stop after its current request.
    if (stopRequested()) {
      logLine("%s: closed at server stop", session.peer.c_str());
      return;
    }
    std::string problem;
    const bool loggedIn = session.connection != nullptr;
    const WireClock::time_point idle =
        !loggedIn ? loginDeadline(session)
        : session.settings.idleTimeout > 0
            ? WireClock::now() + std::chrono::seconds(session.settings.idleTimeout)
            : kNoDeadline;
    switch (readRequest(session.stream, session.settings.requestTimeout, &request, &problem, idle,
                        loggedIn ? kNoDeadline : idle)) {
    case RequestRead::Request: break;
    case RequestRead::Closed: logLine("%s: closed by the client", session.peer.c_str()); return;
    case RequestRead::Stopped: logLine("%s: closed at server stop", session.peer.c_str()); return;
    case RequestRead::Idle:
      logLine("%s: connection ended: %s", session.peer.c_str(),
              loggedIn ? "idle beyond the idle timeout" : "no login within the login timeout");
      return;
    case RequestRead::Broken:
      logLine("%s: connection ended: %s", session.peer.c_str(), problem.c_str());
      return;
    }
    if (const char *why = requestProblem(request)) {
      // The frame is whole, so the client can still read why it is cut off.
      logLine("%s: connection ended: opcode %u, length %zu: %s", session.peer.c_str(),
              request.opcode, request.length, why);
      Answer answer = failed(request, failureOf(errors::kMalformedRequest, why));
      reply(session, request, answer);
      return;
    }
    Answer answer = handle(session, request);
    if (session.watch.why == Interruption::ClientGone) {
      logLine("%s: work interrupted, the client has gone", session.peer.c_str());
      return;
    }
    if (!reply(session, request, answer)) {
      logLine("%s: connection ended: the client does not take its replies", session.peer.c_str());
      return;
    }
    if (answer.endSession)
      return;
  }
}

} // namespace

bool shutDownWaitingSession(SessionLink &link) {
  const std::lock_guard<std::mutex> lock(link.mutex);
  if (link.socket < 0 || link.loggedIn)
    return false;
  shutdown(link.socket, SHUT_RDWR);
  return true;
}

bool hasLoggedIn(SessionLink &link) {
  const std::lock_guard<std::mutex> lock(link.mutex);
  return link.loggedIn;
}

// Running out of memory ends this session alone. SQLite's allocations fail
// inside SQLite and come back as S1001 errors to the request; the session's
// own (texts, statements, replies) throw std::bad_alloc, which is caught
// here: the session ends as if its client had gone, its database is
// closed, and the server and the other sessions go on.
void runSession(int socket, const std::string &peer, const SessionSettings &settings) {
  try {
    ClientSession session(socket, peer, settings);
    const BudgetScope scope(&session.budget);
    try {
      serve(session);
    } catch (const std::bad_alloc &) {
      logLine("%s: connection ended: out of memory", peer.c_str());
    }
    session.statements.clear(); // statements are finalized before their database closes
    session.connection.reset();
  } catch (const std::bad_alloc &) {
    logLine("%s: connection ended: out of memory", peer.c_str());
  }
  if (settings.link) {
    const std::lock_guard<std::mutex> lock(settings.link->mutex);
    close(socket);
    settings.link->socket = -1;
  } else {
    close(socket);
  }
}

} // namespace kelserver
