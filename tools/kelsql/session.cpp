// session.cpp - lines in, statements and meta-commands out, results shown.
#include "session.h"

#include "catalog_views.h"
#include "connecting.h"
#include "copy_in.h"
#include "interrupt.h"
#include "link_socket.h"
#include "help_text.h"
#include "meta_command.h"
#include "output_format.h"
#include "pager.h"
#include "statement_splitter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace kelsql {

namespace {

using Clock = std::chrono::steady_clock;

// The deepest \i within \i; deeper is taken for a file including itself.
constexpr int kMostIncludes = 16;

// Records a failure; with onErrorStop a script ends there.
void noteFailure(Session *session) {
  session->failed = true;
  if (session->onErrorStop && !session->interactive)
    session->stopped = true;
}

// A notice for the person, never mixed into the results.
void notice(Session *session, const std::string &text) {
  *session->err << text << "\n";
  session->err->flush();
}

// Prints the time since started when timing is on, on standard error so
// results stay data.
void showTime(Session *session, Clock::time_point started) {
  if (!session->timing)
    return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  char text[64];
  std::snprintf(text, sizeof text, "Time: %.3f ms", ms);
  notice(session, text);
}

// The result set as text in the session's format; aligned tables turn to
// records with \x on, or with \x auto when wider than the screen.
std::string tableText(const Session &session, const ResultTable &table) {
  if (session.format != OutputFormat::Aligned)
    return formatTable(table, session.format, session.nullText, session.header);
  if (session.expanded == Switch::On)
    return expandedTable(table, session.nullText);
  std::string aligned = alignedTable(table, session.nullText);
  if (session.expanded == Switch::Auto) {
    const int columns = outputColumns();
    if (columns > 0 && alignedWidth(aligned) > static_cast<std::size_t>(columns))
      return expandedTable(table, session.nullText);
  }
  return aligned;
}

// Writes results; on an interactive terminal, text taller than the screen
// goes through the pager unless \pset pager off.
void writeResults(Session *session, const std::string &text) {
  if (session->interactive && session->pager && session->out == session->standardOut) {
    const TerminalSize size = terminalSize(STDOUT_FILENO);
    const long lines = std::count(text.begin(), text.end(), '\n');
    if (size.rows > 0 && lines >= size.rows - 1) {
      const std::string pager = pagerCommand(std::getenv("PAGER"), std::getenv("PATH"));
      if (!pager.empty() && showInPager(pager, text))
        return;
    }
  }
  *session->out << text;
}

// The warnings of a successful command, on standard error: each with its
// value's place for programs reading CSV or TSV; once per kind in an aligned
// table, where the values are marked.
void showWarnings(Session *session, const std::vector<Warning> &warnings) {
  std::vector<std::string> shown;
  for (const Warning &warning : warnings) {
    std::string line = session->where + warningLine(warning.record);
    if (session->format != OutputFormat::Aligned && warning.row > 0)
      line += " (row " + std::to_string(warning.row) + ", column " + warning.column + ")";
    else if (warning.row > 0)
      line += " (values marked \xE2\x80\xA6)";
    if (std::find(shown.begin(), shown.end(), line) != shown.end())
      continue;
    shown.push_back(line);
    *session->err << line << "\n";
  }
  if (!warnings.empty() && session->strict)
    noteFailure(session);
}

// Prints what running one command (sql, or empty for a catalog listing)
// gave; shape turns a result set into the table shown.
template <typename Shape>
void show(Session *session, const std::string &sql, const Outcome &outcome, Shape shape) {
  if (outcome.ok && outcome.hasResult)
    writeResults(session, tableText(*session, shape(outcome.table)));
  else if (outcome.ok && session->format == OutputFormat::Aligned)
    *session->out << changeSummary(sql, outcome.rowsChanged);
  session->out->flush();
  for (const QueuedError &error : outcome.errors)
    *session->err << session->where << errorLine(error);
  showWarnings(session, outcome.warnings);
  if (outcome.interrupted && !outcome.cancelled)
    *session->err << "\nkelsql: interrupted; the rows are not shown\n"; // after the ^C
  session->err->flush();
  if (!outcome.ok)
    noteFailure(session);
}

// The result set as the server sent it.
const ResultTable &asIs(const ResultTable &table) { return table; }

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

// Opens a connection with settings; on failure says why and what to do.
bool openNoticed(Session *session, const ConnectionOptions &settings, Link *link) {
  std::vector<QueuedError> errors;
  if (connectNoticed(settings, session->password, link, &errors, *session->err))
    return true;
  for (const QueuedError &error : errors)
    *session->err << errorLine(error);
  *session->err << "kelsql: could not connect to " << settings.database << " on "
                << serverName(settings) << "\n"
                << connectAdvice(errors, settings);
  session->err->flush();
  return false;
}

// Opens the session's connection again with the settings it was opened
// with, saying why (what) and that it did.
bool reconnect(Session *session, const std::string &what) {
  dropLink(&session->link);
  session->names.loaded = false;
  if (session->inTransaction) {
    session->inTransaction = false;
    notice(session, "kelsql: the open transaction went with the old connection: "
                    "nothing of it was committed");
  }
  if (!openNoticed(session, session->connection, &session->link))
    return false;
  notice(session, "kelsql: " + what + "; reconnected to " + session->connection.database +
                      " on " + serverName(session->connection));
  return true;
}

// Before a command that needs the server: a connection found lost (the
// server restarted, say) or closed after a failure is opened again, once
// per command. False, with the failure noted, when that did not work.
bool ensureLink(Session *session) {
  const bool open = session->link.handle != nullptr;
  if (open && !(session->link.socket >= 0 && socketLost(session->link.socket)))
    return true;
  if (reconnect(session, open ? "the connection was lost (did the server restart?)"
                              : "the last connection failed"))
    return true;
  noteFailure(session);
  return false;
}

// Runs one command on the server so that Ctrl-C can end it: the handler
// shuts the connection's socket down (link_socket.h says why that is the
// only way), the waiting call fails, and the session reconnects.
template <typename Run> Outcome guarded(Session *session, Run run) {
  armCancel(session->link.socket);
  Outcome outcome = run();
  outcome.cancelled = disarmCancel();
  if (outcome.cancelled)
    outcome.errors.clear(); // only the link failure the cancel caused
  return outcome;
}

// After a command: a cancelled one is followed by a new connection, and
// one that lost its connection leaves it closed for the next command.
void afterCommand(Session *session, const Outcome &outcome) {
  if (outcome.cancelled) {
    *session->err << "\n"; // after the ^C
    reconnect(session, "cancelled by closing the statement's connection, as the protocol has "
                       "no cancel request");
    return;
  }
  for (const QueuedError &error : outcome.errors)
    if (error.sqlState == "08S01" || error.sqlState == "S1T00") {
      dropLink(&session->link);
      notice(session, "kelsql: the connection cannot be used any more; the next command "
                      "opens a new one");
      return;
    }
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
  show(session, sql, outcome, asIs);
  showTime(session, started);
  if (outcome.ok)
    followTransaction(session, sql);
  afterCommand(session, outcome);
}

// Reports a failure found by kelsql itself.
void fail(Session *session, const std::string &reason) {
  *session->err << "kelsql: " << session->where << reason << "\n";
  session->err->flush();
  noteFailure(session);
}

// \d TABLE. The catalog lists no columns for a table that does not exist,
// which is a failure, not an empty description. True when it was described.
bool describe(Session *session, const std::string &table) {
  const Outcome outcome = guarded(session, [&] { return runColumnListing(session->link, table); });
  afterCommand(session, outcome);
  if (outcome.ok && outcome.hasResult && outcome.table.rows.empty()) {
    fail(session, "no table named " + table);
    return false;
  }
  show(session, "", outcome, columnsView);
  return outcome.ok;
}

// The rows of sql, run quietly; nothing when it failed (then the errors
// are shown and the failure noted).
std::vector<std::vector<Cell>> rowsOf(Session *session, const std::string &sql) {
  const Outcome outcome = guarded(session, [&] { return runSql(session->link, sql); });
  afterCommand(session, outcome);
  if (!outcome.ok) {
    for (const QueuedError &error : outcome.errors)
      *session->err << session->where << errorLine(error);
    noteFailure(session);
    return {};
  }
  return outcome.table.rows;
}

std::string textOf(const Cell &cell) { return cell ? *cell : ""; }

// What \d+ adds after the columns: the primary key, the indexes and the
// foreign keys, each section only when the table has one.
void describeKeys(Session *session, const std::string &table) {
  std::string text;
  std::string key;
  for (const std::vector<Cell> &row : rowsOf(session, primaryKeySql(table)))
    key += (key.empty() ? "" : ", ") + textOf(row[0]);
  if (!key.empty())
    text += "Primary key: (" + key + ")\n";
  std::string indexes;
  for (const std::vector<Cell> &row : rowsOf(session, indexesSql(table)))
    indexes += "    " + textOf(row[0]) + (textOf(row[1]) == "1" ? " UNIQUE" : "") + " (" +
               textOf(row[2]) + ")\n";
  if (!indexes.empty())
    text += "Indexes:\n" + indexes;
  std::string keys;
  for (const std::vector<Cell> &row : rowsOf(session, foreignKeysSql(table)))
    keys += "    (" + textOf(row[0]) + ") REFERENCES " + textOf(row[1]) + " (" +
            textOf(row[2]) + ")\n";
  if (!keys.empty())
    text += "Foreign keys:\n" + keys;
  *session->out << text;
  session->out->flush();
}

// Rows between progress lines of \copy on a terminal.
constexpr long kCopyProgressRows = 1000;

// \copy TABLE to FILE: the table read as any result and written in CSV or
// TSV with its header.
void copyOut(Session *session, const MetaCommand &command) {
  std::ofstream file(command.file, std::ios::out | std::ios::trunc);
  if (!file) {
    fail(session, "cannot write " + command.file);
    return;
  }
  const std::string sql = "SELECT * FROM " + quotedName(command.table);
  const Outcome outcome = guarded(session, [&] { return runSql(session->link, sql); });
  afterCommand(session, outcome);
  if (!outcome.ok || !outcome.hasResult) {
    for (const QueuedError &error : outcome.errors)
      *session->err << session->where << errorLine(error);
    noteFailure(session);
    return;
  }
  file << formatTable(outcome.table, command.tabSeparated ? OutputFormat::Tsv : OutputFormat::Csv,
                      "", true);
  file.flush();
  if (!file) {
    fail(session, "could not write all of " + command.file);
    return;
  }
  showWarnings(session, outcome.warnings);
  notice(session, std::to_string(outcome.table.rows.size()) + " rows copied to " + command.file);
}

// \copy TABLE from FILE: see copyIn. On a terminal a line counts the rows
// as they go in.
void copyIntoTable(Session *session, const MetaCommand &command) {
  std::ifstream file(command.file);
  if (!file) {
    fail(session, "cannot read " + command.file);
    return;
  }
  DelimitedReader reader;
  reader.in = &file;
  reader.tabSeparated = command.tabSeparated;
  const bool showProgress = isatty(STDERR_FILENO) != 0;
  auto progress = [&](long rows) {
    *session->err << "\r" << rows << " rows copied so far" << std::flush;
  };
  armCancel(session->link.socket);
  const CopyResult result =
      copyIn(session->link, command.table, &reader, showProgress ? kCopyProgressRows : 0,
             progress);
  Outcome state;
  state.cancelled = disarmCancel();
  if (showProgress && result.rows >= kCopyProgressRows)
    *session->err << "\r\033[K";
  if (state.cancelled) {
    afterCommand(session, state);
    noteFailure(session);
    return;
  }
  if (result.ok) {
    notice(session, std::to_string(result.rows) + " rows copied from " + command.file);
    return;
  }
  const std::string at =
      result.line > 0 ? command.file + ":" + std::to_string(result.line) + ": " : "";
  for (const QueuedError &error : result.errors)
    *session->err << session->where << at << errorLine(error);
  if (!result.problem.empty())
    *session->err << "kelsql: " << session->where << at << result.problem << "\n";
  *session->err << "kelsql: " << session->where << "nothing copied\n";
  session->err->flush();
  state.errors = result.errors;
  afterCommand(session, state);
  noteFailure(session);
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

// \c [DATABASE]: a new connection to database (empty: the same one) with
// the session's other settings; the old one stays when that fails.
void switchDatabase(Session *session, const std::string &database) {
  ConnectionOptions target = session->connection;
  if (!database.empty())
    target.database = database;
  Link link;
  if (!openNoticed(session, target, &link)) {
    noteFailure(session);
    if (session->link.handle != nullptr)
      notice(session, "kelsql: still connected to " + session->database);
    return;
  }
  closeLink(&session->link);
  session->inTransaction = false;
  session->link = link;
  session->connection = target;
  session->database = target.database;
  session->names.loaded = false;
  notice(session, "Connected to " + target.database + " on " + serverName(target) + " as " +
                      target.user + ".");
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
  if (!session->names.loaded && session->link.handle != nullptr)
    session->names = readCatalogNames(session->link);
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
