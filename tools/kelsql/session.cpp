// session.cpp - lines in, statements and meta-commands out, results shown.
#include "session.h"

#include "catalog_views.h"
#include "help_text.h"
#include "meta_command.h"
#include "session_commands.h"
#include "session_link.h"
#include "session_report.h"
#include "statement_splitter.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kelsql {

namespace {

// The deepest \i within \i; deeper is taken for a file including itself.
constexpr int kMostIncludes = 16;

// "sample=> ", or "sample-> " for a continued statement; "=*>" and "-*>"
// while a transaction is open.
std::string promptText(const Session &session, bool continued) {
  return session.database + (continued ? "-" : "=") + (session.inTransaction ? "*> " : "> ");
}

// Shows command as if typed at the prompt, for output that reads alone.
void echo(Session *session, const std::string &command) {
  if (session->echo)
    *session->out << promptText(*session, false) << command << "\n";
}

// The first n words of sql, upper case, separated by one blank.
std::string leadingWords(const std::string &sql, int n) {
  std::string words;
  std::size_t i = 0;
  for (int taken = 0; taken < n; ++taken) {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
      ++i;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    if (word.empty())
      break;
    words += (taken > 0 ? " " : "") + word;
  }
  return words;
}

// True for a statement that may create, drop or rename a table or column.
bool changesNames(const std::string &sql) {
  const std::string verb = leadingWords(sql, 1);
  return verb == "CREATE" || verb == "DROP" || verb == "ALTER";
}

// Follows the transaction statements that succeeded, for the prompt.
// ROLLBACK TO a savepoint leaves the transaction open.
void followTransaction(Session *session, const std::string &sql) {
  const std::string verb = leadingWords(sql, 1);
  if (verb == "BEGIN" || verb == "SAVEPOINT")
    session->inTransaction = true;
  else if (verb == "COMMIT" || verb == "END" ||
           (verb == "ROLLBACK" && leadingWords(sql, 2) != "ROLLBACK TO" &&
            leadingWords(sql, 3) != "ROLLBACK TRANSACTION TO"))
    session->inTransaction = false;
}

// Runs one SQL statement and shows what it gave.
void runStatement(Session *session, const std::string &sql) {
  echo(session, sql + ";");
  if (changesNames(sql))
    session->names.loaded = false;
  if (!ensureLink(session))
    return;
  const Clock::time_point started = Clock::now();
  // \bind's values go with this statement only, whatever becomes of it.
  std::optional<std::vector<std::string>> values = std::move(session->bound);
  session->bound.reset();
  const Outcome outcome = guarded(session, [&] {
    return values ? runBound(session->link, sql, *values) : runSql(session->link, sql);
  });
  show(session, sql, outcome);
  showTime(session, started);
  if (outcome.ok)
    followTransaction(session, sql);
  afterCommand(session, outcome);
}

// \set NAME VALUE, for the variables kelsql knows.
void setVariable(Session *session, const std::string &name, const std::string &value) {
  if (name != "ON_ERROR_STOP") {
    fail(session, "unknown variable " + name + "; kelsql knows ON_ERROR_STOP");
    return;
  }
  std::string lowered = value;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered == "on" || lowered == "1" || lowered == "true")
    session->onErrorStop = true;
  else if (lowered == "off" || lowered == "0" || lowered == "false")
    session->onErrorStop = false;
  else
    fail(session, "ON_ERROR_STOP takes on or off");
}

// \o FILE sends results there; \o alone back to standard output.
void redirect(Session *session, const std::string &file) {
  if (session->outFile.is_open())
    session->outFile.close();
  session->out = session->standardOut;
  if (file.empty())
    return;
  session->outFile.open(file, std::ios::out | std::ios::trunc);
  if (!session->outFile) {
    fail(session, "cannot write " + file + "; results go to standard output");
    return;
  }
  session->out = &session->outFile;
}

// Runs a line for which isMetaCommand holds.
void runMeta(Session *session, const std::string &line) {
  echo(session, line);
  const MetaCommand command = parseMetaCommand(line);
  const Clock::time_point started = Clock::now();
  switch (command.kind) {
  case MetaKind::ListTables:
  case MetaKind::ListViews: {
    if (!ensureLink(session))
      return;
    const std::string type = command.kind == MetaKind::ListViews ? "VIEW" : command.name;
    const Outcome outcome = guarded(session, [&] {
      if (type.empty())
        return runTableListing(session->link);
      return runSql(session->link, listingOfTypeSql(session->connection.database,
                                                    session->connection.recordMode, type));
    });
    show(session, "", outcome, tablesView);
    showTime(session, started);
    afterCommand(session, outcome);
    return;
  }
  case MetaKind::Describe:
    if (!ensureLink(session))
      return;
    if (describe(session, command.table) && command.plus)
      describeKeys(session, command.table);
    showTime(session, started);
    return;
  case MetaKind::Timing:
    session->timing = command.timing == Switch::Toggle ? !session->timing
                                                       : command.timing == Switch::On;
    notice(session, std::string("Timing is ") + (session->timing ? "on." : "off."));
    return;
  case MetaKind::Set: setVariable(session, command.name, command.value); return;
  case MetaKind::Include: runFile(session, command.file); return;
  case MetaKind::Output: redirect(session, command.file); return;
  case MetaKind::Quit: session->quit = true; return;
  case MetaKind::Help:
    *session->out << sessionHelpText();
    session->out->flush();
    return;
  case MetaKind::Expanded:
    session->expanded = command.timing == Switch::Toggle
                            ? (session->expanded == Switch::Off ? Switch::On : Switch::Off)
                            : command.timing;
    notice(session, std::string("Expanded display is ") +
                        (session->expanded == Switch::On    ? "on."
                         : session->expanded == Switch::Off ? "off."
                                                            : "used automatically."));
    return;
  case MetaKind::Pager:
    session->pager = command.timing == Switch::Toggle ? !session->pager
                                                      : command.timing == Switch::On;
    notice(session, std::string("Pager usage is ") + (session->pager ? "on." : "off."));
    return;
  case MetaKind::Connect: switchDatabase(session, command.database); return;
  case MetaKind::Bind: session->bound = command.values; return;
  case MetaKind::Copy:
    if (!ensureLink(session))
      return;
    if (command.copyFrom)
      copyIntoTable(session, command);
    else
      copyOut(session, command);
    showTime(session, started);
    return;
  case MetaKind::Invalid: fail(session, command.error); return;
  }
}

// "NAME:LINE: " for a named input, "" otherwise.
std::string place(const LineInput &input, long line) {
  if (input.name.empty())
    return "";
  return input.name + ":" + std::to_string(line) + ": ";
}

long linesIn(const std::string &text, std::size_t end) {
  return static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

// The statement under way: its text so far and the line it starts on; the
// lines as typed, for the history.
struct Pending {
  std::string text;
  long firstLine = 0;
  std::string typed;
};

// Puts the lines of a finished command into the history as one entry:
// joined by blanks, or by line ends when a "--" comment would swallow the
// rest.
void rememberTyped(const LineInput &input, Pending *pending) {
  remember(input, pending->typed);
  pending->typed.clear();
}

// Takes line number lineNumber into pending and runs whatever the line
// completes. A meta-command within a statement runs at once and leaves the
// statement as it was, unless a quote or comment is open.
void feedLine(Session *session, const LineInput &input, Pending *pending, const std::string &line,
              long lineNumber) {
  const bool midStatement = !pending->text.empty();
  if (isMetaCommand(line, midStatement) &&
      !(midStatement && splitStatements(pending->text).restIsOpen)) {
    session->where = place(input, lineNumber);
    remember(input, line);
    runMeta(session, line);
    return;
  }
  if (pending->text.empty())
    pending->firstLine = lineNumber;
  if (!pending->typed.empty())
    pending->typed += pending->typed.find("--") == std::string::npos ? " " : "\n";
  pending->typed += line;
  pending->text += line;
  pending->text += '\n';
  SplitText split = splitStatements(pending->text);
  for (std::size_t i = 0; i < split.statements.size(); ++i) {
    if (session->quit || session->stopped)
      break;
    session->where = place(input, pending->firstLine + linesIn(pending->text, split.starts[i]));
    runStatement(session, split.statements[i]);
  }
  if (split.restIsEmpty) {
    pending->text.clear();
    rememberTyped(input, pending);
  } else {
    pending->firstLine += linesIn(pending->text, pending->text.size() - split.rest.size());
    pending->text = std::move(split.rest);
  }
}

// Runs the statement that input ended in the middle of, if any.
void finishInput(Session *session, const LineInput &input, const Pending &pending) {
  const std::string statement = unfinishedStatement(pending.text);
  if (statement.empty() || session->quit || session->stopped)
    return;
  const std::size_t at = pending.text.find(statement);
  session->where = place(input, pending.firstLine + linesIn(pending.text, at));
  runStatement(session, statement);
}

} // namespace

void runInput(Session *session, const LineInput &input) {
  Pending pending;
  std::string line;
  long lineNumber = 0;
  while (!session->quit && !session->stopped) {
    const std::string prompt = promptText(*session, !pending.text.empty());
    const ReadResult read = readLine(input, prompt, &line);
    if (read == ReadResult::End)
      break;
    ++lineNumber;
    if (read == ReadResult::Interrupted) {
      pending.text.clear(); // the statement being typed is dropped
      pending.typed.clear();
      *session->out << "\n";
      continue;
    }
    feedLine(session, input, &pending, line, lineNumber);
  }
  finishInput(session, input, pending);
  session->where.clear();
}

std::vector<std::string> completeInSession(Session *session, const std::string &line,
                                           std::size_t start, const std::string &word) {
  if (!session->names.loaded && session->link.handle != nullptr) {
    // Ctrl-C during a slow read of the names works as for a statement; the
    // next command then reconnects.
    armCancel(session->link.socket);
    session->names = readCatalogNames(session->link);
    if (disarmCancel()) {
      dropLink(&session->link);
      session->names = CatalogNames{};
    }
  }
  return completions(line, start, word, session->names);
}

void runText(Session *session, const std::string &text) {
  std::istringstream lines(text);
  runInput(session, streamInput(lines));
}

void runFile(Session *session, const std::string &name) {
  if (session->includeDepth >= kMostIncludes) {
    fail(session, "files include each other too deeply at " + name);
    return;
  }
  std::ifstream file(name);
  if (!file) {
    fail(session, "cannot read " + name);
    return;
  }
  const std::string outer = session->where;
  ++session->includeDepth;
  runInput(session, streamInput(file, name));
  --session->includeDepth;
  session->where = outer;
}

bool runQuietly(Session *session, const std::string &sql) {
  const Outcome outcome = runSql(session->link, sql);
  for (const QueuedError &error : outcome.errors)
    *session->err << errorLine(error);
  session->err->flush();
  if (!outcome.ok)
    session->failed = true;
  return outcome.ok;
}

} // namespace kelsql
