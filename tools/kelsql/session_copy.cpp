// session_copy.cpp - \copy in both directions, with the session's
// reporting and cancelling.
#include "copy_in.h"
#include "output_format.h"
#include "session_commands.h"
#include "session_link.h"
#include "session_report.h"

#include <fstream>
#include <unistd.h>

namespace kelsql {

namespace {

// Rows between progress lines of \copy on a terminal.
constexpr long kCopyProgressRows = static_cast<long>(kRowsPerProgress);

} // namespace

// The file is opened and truncated before any query runs, so a path that cannot be written fails
// without touching the server; the whole table is then read through guarded, so Ctrl-C can end the
// read.
void copyOut(Session *session, const MetaCommand &command) {
  std::ofstream file(command.file, std::ios::out | std::ios::trunc);
  if (!file) {
    fail(session, "cannot write " + command.file);
    return;
  }
  const std::string sql = "SELECT * FROM " + quotedName(command.table);
  RowProgress progress;
  // Progress lines are wanted only when standard error is a terminal; otherwise progress stays
  // empty and the clearing below is skipped.
  if (isatty(STDERR_FILENO))
    progress = [&](std::size_t rows) {
      *session->err << "\r" << rows << " rows read so far" << std::flush;
    };
  const Outcome outcome = guarded(session, [&] { return runSql(session->link, sql, progress); });
  // "\r\033[K" erases the progress line, and only when the row count reached kRowsPerProgress, the
  // interval between progress lines.
  if (progress && outcome.table.rows.size() >= kRowsPerProgress)
    *session->err << "\r\033[K";
  // afterCommand comes before any report: a cancel reconnects, and guarded has already emptied the
  // errors, so the loop below prints none.
  afterCommand(session, outcome);
  // A statement that ran but gave no result set also fails here, leaving the file opened above
  // empty.
  if (!outcome.ok || !outcome.hasResult) {
    for (const QueuedError &error : outcome.errors)
      *session->err << session->where << errorLine(error);
    noteFailure(session);
    return;
  }
  // The empty string is the null text, so a NULL becomes an empty field; true asks for the header
  // row.
  file << formatTable(outcome.table, command.tabSeparated ? OutputFormat::Tsv : OutputFormat::Csv,
                      "", true);
  // Flushing before the check makes a write error in still-buffered data show in the stream's
  // state.
  file.flush();
  if (!file) {
    fail(session, "could not write all of " + command.file);
    return;
  }
  showWarnings(session, outcome.warnings);
  notice(session, std::to_string(outcome.table.rows.size()) + " rows copied to " + command.file);
}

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
  // The lambda is always built, but off a terminal copyIn gets 0 as the interval.
  auto progress = [&](long rows) {
    *session->err << "\r" << rows << " rows copied so far" << std::flush;
  };
  // Cancelling is armed by hand because copyIn gives a CopyResult, not an Outcome; state carries
  // only cancelled and errors to afterCommand.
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
  // The errors go to afterCommand so that a lost-connection state closes the link.
  state.errors = result.errors;
  afterCommand(session, state);
  noteFailure(session);
}

} // namespace kelsql
