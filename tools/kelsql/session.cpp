// session.cpp - lines in, statements and meta-commands out, results shown.
#include "session.h"

#include "catalog_views.h"
#include "help_text.h"
#include "meta_command.h"
#include "output_format.h"
#include "statement_splitter.h"

#include <chrono>
#include <cstdio>
#include <sstream>

namespace kelsql {

namespace {

using Clock = std::chrono::steady_clock;

// Prints the time since started when timing is on: among the results in
// aligned output, on standard error otherwise, so CSV and TSV stay data.
void showTime(Session *session, Clock::time_point started) {
  if (!session->timing)
    return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  char text[64];
  std::snprintf(text, sizeof text, "Time: %.3f ms\n", ms);
  (session->format == OutputFormat::Aligned ? *session->out : *session->err) << text;
}

// Prints what running one command (sql, or empty for a catalog listing)
// gave; shape turns a result set into the table shown.
template <typename Shape>
void show(Session *session, const std::string &sql, const Outcome &outcome, Shape shape) {
  if (outcome.ok && outcome.hasResult)
    *session->out << formatTable(shape(outcome.table), session->format, session->nullText);
  else if (outcome.ok && session->format == OutputFormat::Aligned)
    *session->out << changeSummary(sql, outcome.rowsChanged);
  session->out->flush();
  for (const QueuedError &error : outcome.errors)
    *session->err << errorLine(error);
  if (outcome.interrupted)
    *session->err << "\nkelsql: interrupted; the rows are not shown\n"; // after the ^C
  if (!outcome.ok)
    session->failed = true;
  session->err->flush();
}

// The result set as the server sent it.
const ResultTable &asIs(const ResultTable &table) { return table; }

// Shows command as if typed at the prompt, for output that reads alone.
void echo(Session *session, const std::string &command) {
  if (session->echo)
    *session->out << session->database << "=> " << command << "\n";
}

// Runs one SQL statement and shows what it gave.
void runStatement(Session *session, const std::string &sql) {
  echo(session, sql + ";");
  const Clock::time_point started = Clock::now();
  const Outcome outcome = runSql(session->link, sql);
  show(session, sql, outcome, asIs);
  showTime(session, started);
}

// Reports a failure found by kelsql itself.
void fail(Session *session, const std::string &reason) {
  *session->err << "kelsql: " << reason << "\n";
  session->err->flush();
  session->failed = true;
}

// \d TABLE. The catalog lists no columns for a table that does not exist,
// which is a failure, not an empty description.
void describe(Session *session, const std::string &table) {
  Outcome outcome = runColumnListing(session->link, table);
  if (outcome.ok && outcome.hasResult && outcome.table.rows.empty()) {
    fail(session, "no table named " + table);
    return;
  }
  show(session, "", outcome, columnsView);
}

// Runs a line for which isMetaCommand holds.
void runMeta(Session *session, const std::string &line) {
  echo(session, line);
  const MetaCommand command = parseMetaCommand(line);
  const Clock::time_point started = Clock::now();
  switch (command.kind) {
  case MetaKind::ListTables:
    show(session, "", runTableListing(session->link), tablesView);
    showTime(session, started);
    return;
  case MetaKind::Describe:
    describe(session, command.table);
    showTime(session, started);
    return;
  case MetaKind::Timing:
    session->timing = command.timing == Switch::Toggle ? !session->timing
                                                       : command.timing == Switch::On;
    *session->out << "Timing is " << (session->timing ? "on" : "off") << ".\n";
    session->out->flush();
    return;
  case MetaKind::Quit: session->quit = true; return;
  case MetaKind::Help:
    *session->out << sessionHelpText();
    session->out->flush();
    return;
  case MetaKind::Invalid: fail(session, command.error); return;
  }
}

// Takes one line into pending, the text of the statement under way, and
// runs whatever the line completes. A meta-command within a statement runs
// at once and leaves the statement as it was, unless a quote or comment is
// open.
void feedLine(Session *session, std::string *pending, const std::string &line) {
  const bool midStatement = !pending->empty();
  if (isMetaCommand(line, midStatement) &&
      !(midStatement && splitStatements(*pending).restIsOpen)) {
    runMeta(session, line);
    return;
  }
  *pending += line;
  *pending += '\n';
  SplitText split = splitStatements(*pending);
  *pending = split.restIsEmpty ? std::string() : std::move(split.rest);
  for (const std::string &statement : split.statements) {
    if (session->quit)
      return;
    runStatement(session, statement);
  }
}

// Runs the statement that input ended in the middle of, if any.
void finishInput(Session *session, const std::string &pending) {
  const std::string statement = unfinishedStatement(pending);
  if (!statement.empty() && !session->quit)
    runStatement(session, statement);
}

} // namespace

void runInput(Session *session, const LineInput &input) {
  std::string pending;
  std::string line;
  while (!session->quit) {
    const std::string prompt = session->database + (pending.empty() ? "=> " : "-> ");
    const ReadResult read = readLine(input, prompt, &line);
    if (read == ReadResult::End)
      break;
    if (read == ReadResult::Interrupted) {
      pending.clear(); // the statement being typed is dropped
      *session->out << "\n";
      continue;
    }
    feedLine(session, &pending, line);
  }
  finishInput(session, pending);
}

void runText(Session *session, const std::string &text) {
  std::istringstream lines(text);
  runInput(session, streamInput(lines));
}

} // namespace kelsql
