// session.cpp - the request dispatch of one connection.
#include "session.h"

#include "log.h"
#include "login.h"
#include "plain_name.h"
#include "request.h"
#include "statement.h"
#include "wire_io.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <unistd.h>
#include <vector>

namespace kelserver {

namespace {

using namespace keldbc;

// Texts bound to one statement before an execution, at most.
constexpr std::size_t kMaxBoundTexts = 1000;
// Characters of each text in a column description.
constexpr std::size_t kMaxDescriptionText = 32;
constexpr std::size_t kCursorNameBytes = 32;

constexpr ErrorText kTooManyTexts{"07001", "Too many parameter texts bound"};

struct Session {
  Session(int socket_, std::string peer_, const SessionSettings &settings_)
      : stream(socket_), peer(std::move(peer_)), settings(settings_) {}

  RequestStream stream; // the client's socket and what it has sent
  std::string peer;
  const SessionSettings &settings;
  sqlite3 *db = nullptr;
  std::string database;
  std::string user;
  std::map<std::int32_t, Statement> statements;
  std::int32_t lastId = 0;
};

// What goes back for one request: error replies, then the final reply.
struct Outcome {
  std::vector<Failure> errors;
  std::int32_t value = 0;
  std::vector<std::uint8_t> payload;
  bool endSession = false;
};

// The final value of a failed request: -1 where the client reads a count
// or a value, 0 where it reads done or not.
std::int32_t failureValue(std::uint16_t opcode) {
  switch (opcode) {
  case DBC_ROW_COUNT:
  case DBC_COL_COUNT:
  case DBC_CURSOR_NEXT:
  case DBC_GET_VALUE: return -1;
  default: return 0;
  }
}

Outcome failed(const Request &request, Failure failure) {
  Outcome outcome;
  outcome.errors.push_back(std::move(failure));
  outcome.value = failureValue(request.opcode);
  return outcome;
}

Outcome done(std::int32_t value) {
  Outcome outcome;
  outcome.value = value;
  return outcome;
}

Outcome handleLogin(Session &session, const Request &request) {
  if (session.db)
    return failed(request, failure(errors::kAlreadyLoggedIn));
  const LoginFields fields = loginFields(request);
  const std::string user = printable(fields.user), database = printable(fields.database),
                    location = printable(fields.location);
  Outcome outcome;
  if (session.settings.refuseLogin) {
    outcome = failed(request, failure(errors::kTooManyConnections));
  } else {
    Failure refusal;
    if (logIn(session.settings.dataDir, fields, &session.db, &refusal)) {
      session.database = std::string(fields.database);
      session.user = std::string(fields.user);
      logLine("%s: login of user '%s' to database '%s' at location '%s'%s accepted",
              session.peer.c_str(), user.c_str(), database.c_str(), location.c_str(),
              fields.recordMode ? " in record mode" : "");
      return done(1);
    }
    outcome = failed(request, refusal);
  }
  logLine("%s: login of user '%s' to database '%s' refused: %s %s", session.peer.c_str(),
          user.c_str(), database.c_str(), outcome.errors[0].sqlState.c_str(),
          outcome.errors[0].message.c_str());
  outcome.endSession = true;
  return outcome;
}

Outcome handleCreate(Session &session, const Request &request) {
  if (session.statements.size() >= static_cast<std::size_t>(session.settings.maxStatements) ||
      session.lastId == std::numeric_limits<std::int32_t>::max())
    return failed(request, failure(errors::kTooManyStatements));
  Statement statement;
  statement.id = ++session.lastId;
  session.statements.emplace(statement.id, std::move(statement));
  return done(session.lastId);
}

std::vector<std::uint8_t> describePayload(const ColumnInfo &info) {
  std::vector<std::uint8_t> payload = {
      static_cast<std::uint8_t>(info.type.sqlType),
      static_cast<std::uint8_t>(std::min(info.type.precision, 127)),
      static_cast<std::uint8_t>(std::min(info.type.scale, 127)),
      static_cast<std::uint8_t>(info.nullable),
      static_cast<std::uint8_t>(info.updatable)};
  for (const std::string *text : {&info.name, &info.table}) {
    const std::size_t size = std::min(std::strlen(text->c_str()), kMaxDescriptionText);
    payload.insert(payload.end(), text->begin(), text->begin() + static_cast<long>(size));
    payload.push_back(0);
  }
  const std::string typeName = info.type.typeName;
  payload.insert(payload.end(), typeName.begin(), typeName.end());
  payload.push_back(0);
  return payload;
}

std::vector<std::uint8_t> valuePayload(const EncodedValue &value) {
  std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(value.sqlType), 0, 0, 0};
  if (value.present)
    payload.insert(payload.end(), value.bytes, value.bytes + value.size);
  return payload;
}

bool isUsableCursorName(std::string_view name) {
  return isPlainName(name) && foldCase(name.substr(0, 7)) != "sql_cur";
}

Outcome handleSetCursorName(Session &session, Statement &statement, const Request &request) {
  const std::string_view name = requestText(request);
  if (!isUsableCursorName(name))
    return failed(request, failure(errors::kInvalidCursorName));
  for (const auto &[id, other] : session.statements)
    if (id != statement.id && foldCase(cursorNameOf(other)) == foldCase(name))
      return failed(request, failure(errors::kDuplicateCursorName));
  statement.cursorName = std::string(name);
  return done(1);
}

// Requests that work on an existing statement.
Outcome handleStatement(Session &session, Statement &statement, const Request &request) {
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
    Outcome outcome = done(1);
    const std::string name = cursorNameOf(statement);
    outcome.payload.assign(kCursorNameBytes, 0);
    std::memcpy(outcome.payload.data(), name.data(), std::min(name.size(), kCursorNameBytes));
    return outcome;
  }
  case DBC_PREPARE:
    if (!prepareStatement(session.db, session.database, statement, requestText(request), &failure))
      return failed(request, failure);
    return done(1);
  case DBC_EXEC_DIRECT:
    if (!prepareStatement(session.db, session.database, statement, requestText(request), &failure) ||
        !executeStatement(session.db, statement, &failure))
      return failed(request, failure);
    return done(1);
  case DBC_EXECUTE:
    if (!executeStatement(session.db, statement, &failure))
      return failed(request, failure);
    return done(1);
  case DBC_BIND_PARAM:
    if (statement.boundTexts.size() >= kMaxBoundTexts)
      return failed(request, kelserver::failure(kTooManyTexts));
    statement.boundTexts.emplace_back(requestText(request));
    return done(1);
  case DBC_ROW_COUNT:
    if (!statement.executed)
      return failed(request, kelserver::failure(errors::kNotExecuted));
    return done(statement.rowCount);
  case DBC_COL_COUNT:
    if (!statement.prepared)
      return failed(request, kelserver::failure(errors::kNotPrepared));
    return done(static_cast<std::int32_t>(statement.columns.size()));
  case DBC_CURSOR_NEXT: {
    const std::int32_t row = advanceCursor(session.db, statement, &failure);
    return row < 0 ? failed(request, failure) : done(row);
  }
  case DBC_GET_COL_ATTR: {
    const ColumnInfo *info = nullptr;
    if (!describeColumn(statement, requestNumber(request, 12), &info, &failure))
      return failed(request, failure);
    Outcome outcome = done(1);
    outcome.payload = describePayload(*info);
    return outcome;
  }
  case DBC_GET_VALUE: {
    EncodedValue value;
    if (!readValue(statement, requestNumber(request, 12), requestNumber(request, 16), &value,
                   &failure))
      return failed(request, failure);
    Outcome outcome = done(value.present ? 1 : 0);
    outcome.payload = valuePayload(value);
    return outcome;
  }
  default:
    return failed(request, kelserver::failure(errors::kMalformedRequest));
  }
}

Outcome handle(Session &session, const Request &request) {
  if (request.opcode == DBC_CONNECT)
    return handleLogin(session, request);
  if (!session.db)
    return failed(request, failure(errors::kNotLoggedIn));
  if (request.opcode == DBC_CREATE_STM)
    return handleCreate(session, request);
  const auto found = session.statements.find(statementIdOf(request));
  if (found == session.statements.end())
    return failed(request, failure(errors::kInvalidStatement));
  return handleStatement(session, found->second, request);
}

// Sends the replies in one write, so they leave in one segment.
bool reply(Session &session, const Request &request, const Outcome &outcome) {
  std::vector<std::uint8_t> bytes;
  auto append = [&bytes](const Reply &reply) {
    bytes.insert(bytes.end(), reply.bytes, reply.bytes + reply.length);
  };
  for (const Failure &failure : outcome.errors)
    append(errorReply(request.requestId, failure));
  append(doneReply(request.requestId, outcome.value, outcome.payload.data(),
                   outcome.payload.size()));
  return sendBytes(session.stream.socket, bytes.data(), bytes.size(), session.settings.requestTimeout);
}

void serve(Session &session) {
  Request request;
  for (;;) {
    std::string problem;
    switch (readRequest(session.stream, session.settings.requestTimeout, &request, &problem)) {
    case ReadResult::Request: break;
    case ReadResult::Closed: logLine("%s: closed by the client", session.peer.c_str()); return;
    case ReadResult::Stopped: logLine("%s: closed at server stop", session.peer.c_str()); return;
    case ReadResult::Broken:
      logLine("%s: connection ended: %s", session.peer.c_str(), problem.c_str());
      return;
    }
    if (const char *why = requestProblem(request)) {
      // The frame is whole, so the client can still read why it is cut off.
      logLine("%s: connection ended: opcode %u, length %zu: %s", session.peer.c_str(),
              request.opcode, request.length, why);
      Outcome outcome = failed(request, failure(errors::kMalformedRequest, why));
      reply(session, request, outcome);
      return;
    }
    const Outcome outcome = handle(session, request);
    if (!reply(session, request, outcome)) {
      logLine("%s: connection ended: the client does not take its replies", session.peer.c_str());
      return;
    }
    if (outcome.endSession)
      return;
  }
}

} // namespace

void runSession(int socket, const std::string &peer, const SessionSettings &settings) {
  Session session(socket, peer, settings);
  serve(session);
  session.statements.clear(); // statements are finalized before their database closes
  sqlite3_close(session.db);
  close(socket);
}

} // namespace kelserver
