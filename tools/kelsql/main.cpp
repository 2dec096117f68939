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

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

using namespace kelsql;

constexpr int kSuccess = 0;
constexpr int kStatementFailed = 1;
constexpr int kNoConnection = 2;

// KELSQL_HISTORY, else ~/.kelsql_history; empty: keep none.
std::string historyFile() {
  if (const char *file = std::getenv("KELSQL_HISTORY"))
    return file;
  if (const char *home = std::getenv("HOME"))
    return std::string(home) + "/.kelsql_history";
  return {};
}

// Runs the -c and -f items in order, until one says \q. A file that cannot
// be read is a failure, and the next item still runs.
void runScript(Session *session, const std::vector<ScriptItem> &script) {
  for (const ScriptItem &item : script) {
    if (session->quit)
      return;
    if (item.kind == ScriptItem::Kind::Command) {
      runText(session, item.text);
    } else if (item.text == "-") {
      runInput(session, streamInput(std::cin));
    } else {
      std::ifstream file(item.text);
      if (!file) {
        std::cerr << "kelsql: cannot read " << item.text << "\n";
        session->failed = true;
        continue;
      }
      runInput(session, streamInput(file));
    }
  }
}

// A person saw each error as it came, so failures do not decide the exit
// status here.
void runInteractive(Session *session, const ConnectionOptions &connection) {
  std::cout << versionText() << "Connected to " << connection.database << " on "
            << serverName(connection) << " as " << connection.user << ".\n"
            << "Type \\? for help, \\q to quit. Statements end with ';'.\n";
  catchInterrupts();
  const LineInput input = terminalInput(historyFile());
  runInput(session, input);
  closeInput(input);
  if (!session->quit)
    std::cout << "\n"; // after the ^D, so the shell's prompt starts a line
  session->failed = false;
}

} // namespace

int main(int argc, char **argv) {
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
  session.out = &std::cout;
  session.err = &std::cerr;
  if (!options.script.empty())
    runScript(&session, options.script);
  else if (isatty(STDIN_FILENO))
    runInteractive(&session, connection);
  else
    runInput(&session, streamInput(std::cin));

  closeLink(&session.link);
  stopLibrary();
  return session.failed ? kStatementFailed : kSuccess;
}
