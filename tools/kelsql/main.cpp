// main.cpp - kelsql: parse the command line, connect, run the input, and
// turn the outcome into the exit status.
#include "connecting.h"
#include "database.h"
#include "help_text.h"
#include "interrupt.h"
#include "line_input.h"
#include "options.h"
#include "password_prompt.h"
#include "session.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

using namespace kelsql;

constexpr int kSuccess = 0;
constexpr int kStatementFailed = 1;
constexpr int kNoConnection = 2;
constexpr int kStoppedAtFailure = 3;

// KELSQL_HISTORY, else ~/.kelsql_history; empty: keep none.
std::string historyFile() {
  if (const char *file = std::getenv("KELSQL_HISTORY"))
    return file;
  if (const char *home = std::getenv("HOME"))
    return std::string(home) + "/.kelsql_history";
  return {};
}

// Runs the -c and -f items in order, until one says \q or a failure stops
// the script. A file that cannot be read is a failure.
void runItems(Session *session, const std::vector<ScriptItem> &script) {
  for (const ScriptItem &item : script) {
    if (session->quit || session->stopped)
      return;
    if (item.kind == ScriptItem::Kind::Command)
      runText(session, item.text);
    else if (item.text == "-")
      runInput(session, streamInput(std::cin, "stdin"));
    else
      runFile(session, item.text);
  }
}

// The script, within one transaction when asked: committed when every
// command succeeded, rolled back at the first failure, which then ends it.
void runScript(Session *session, const Options &options, const std::vector<ScriptItem> &script) {
  if (!options.singleTransaction) {
    runItems(session, script);
    return;
  }
  session->onErrorStop = true;
  if (!runQuietly(session, "BEGIN")) {
    session->stopped = true;
    return;
  }
  runItems(session, script);
  if (session->failed) {
    runQuietly(session, "ROLLBACK");
    *session->err << "kelsql: the script's transaction was rolled back\n";
  } else if (!runQuietly(session, "COMMIT")) {
    session->stopped = true;
  }
}

// A person saw each error as it came, so failures do not decide the exit
// status here.
void runInteractive(Session *session, const ConnectionOptions &connection) {
  std::cout << versionText() << "Connected to " << connection.database << " on "
            << serverName(connection) << " as " << connection.user << ".\n"
            << "Type \\? for help, \\q to quit. Statements end with ';'.\n";
  catchInterrupts();
  session->interactive = true;
  const LineInput input = terminalInput(historyFile());
  setCompleter([session](const std::string &line, std::size_t start, const std::string &word) {
    return completeInSession(session, line, start, word);
  });
  runInput(session, input);
  setCompleter(nullptr);
  closeInput(input);
  if (!session->quit)
    std::cout << "\n"; // after the ^D, so the shell's prompt starts a line
  session->failed = false;
}

} // namespace

int main(int argc, char **argv) {
  // Text is UTF-8 in and out: the user's locale, or C.UTF-8 for its
  // characters when the user's knows none beyond ASCII.
  std::setlocale(LC_ALL, "");
  if (MB_CUR_MAX == 1)
    std::setlocale(LC_CTYPE, "C.UTF-8");
  const ParsedCommandLine parsed = parseCommandLine(
      std::vector<std::string>(argv, argv + argc), [](const char *name) { return std::getenv(name); });
  switch (parsed.action) {
  case Action::Help: std::cout << usageText(); return kSuccess;
  case Action::Version: std::cout << versionText(); return kSuccess;
  case Action::Fail:
    std::cerr << "kelsql: " << parsed.error << "\nTry 'kelsql --help'.\n";
    return kNoConnection;
  case Action::Run: break;
  }
  const Options &options = parsed.options;
  const ConnectionOptions &connection = options.connection;

  std::string password;
  if (connection.password)
    password = *connection.password;
  else if (const std::optional<std::string> typed =
               askPassword("Password for " + connection.user + ": "))
    password = *typed;

  std::vector<QueuedError> errors;
  Session session;
  const bool connected = startLibrary(connection.connectTimeout, &errors) &&
                         connectNoticed(connection, password, &session.link, &errors, std::cerr);
  if (!connected) {
    for (const QueuedError &error : errors)
      std::cerr << errorLine(error);
    std::cerr << "kelsql: could not connect to " << connection.database << " on "
              << serverName(connection) << "\n"
              << connectAdvice(errors, connection);
    stopLibrary();
    return kNoConnection;
  }

  session.database = connection.database;
  session.format = options.format;
  session.nullText = options.nullText;
  session.echo = options.echo;
  session.header = options.header;
  session.strict = options.strict;
  session.onErrorStop = options.onErrorStop;
  session.connection = connection;
  session.password = password;
  session.out = &std::cout;
  session.standardOut = &std::cout;
  session.err = &std::cerr;
  const bool terminal = options.script.empty() && isatty(STDIN_FILENO);
  if (terminal)
    runInteractive(&session, connection);
  else if (!options.script.empty())
    runScript(&session, options, options.script);
  else
    runScript(&session, options, {ScriptItem{ScriptItem::Kind::File, "-"}});

  closeLink(&session.link);
  stopLibrary();
  if (session.stopped)
    return kStoppedAtFailure;
  return session.failed ? kStatementFailed : kSuccess;
}
