// session_report.cpp - every line a session prints goes through here.
#include "session_report.h"

#include "output_format.h"
#include "pager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kelsql {

void noteFailure(Session *session) {
  session->failed = true;
  // A session where a person types never stops on a failure, even with onErrorStop.
  if (session->onErrorStop && !session->interactive)
    session->stopped = true;
}

void notice(Session *session, const std::string &text) {
  *session->err << text << "\n";
  session->err->flush();
}

void showTime(Session *session, Clock::time_point started) {
  if (!session->timing)
    return;
  // The elapsed time is in milliseconds with three decimals: 12.5 ms prints "Time: 12.500 ms".
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  char text[64];
  std::snprintf(text, sizeof text, "Time: %.3f ms", ms);
  notice(session, text);
}

std::string tableText(const Session &session, const ResultTable &table) {
  // The CSV and TSV formats ignore \x; only they use the header flag.
  if (session.format != OutputFormat::Aligned)
    return formatTable(table, session.format, session.nullText, session.header);
  if (session.expanded == Switch::On)
    return expandedTable(table, session.nullText);
  std::string aligned = alignedTable(table, session.nullText);
  if (session.expanded == Switch::Auto) {
    // A width of 0 or less means it is unknown, so \x auto then keeps the aligned table.
    const int columns = outputColumns();
    if (columns > 0 && alignedWidth(aligned) > static_cast<std::size_t>(columns))
      return expandedTable(table, session.nullText);
  }
  return aligned;
}

void writeResults(Session *session, const std::string &text) {
  // The pager is used only when a person types and \o has not redirected the output.
  if (session->interactive && session->pager && session->out == session->standardOut) {
    const TerminalSize size = terminalSize(STDOUT_FILENO);
    const long lines = std::count(text.begin(), text.end(), '\n');
    // A table wider than the screen is paged too: 'less -S' scrolls sideways.
    const bool wide = session->format == OutputFormat::Aligned && size.columns > 0 &&
                      alignedWidth(text) > static_cast<std::size_t>(size.columns);
    // On a 24-row terminal, text of 23 lines or more goes to the pager.
    if (size.rows > 0 && (lines >= size.rows - 1 || wide)) {
      const std::string pager = pagerCommand(std::getenv("PAGER"), std::getenv("PATH"));
      // When no pager is found or showInPager fails, the text is written directly below.
      if (!pager.empty() && showInPager(pager, text))
        return;
    }
  }
  *session->out << text;
}

void showWarnings(Session *session, const std::vector<Warning> &warnings) {
  std::vector<std::string> shown;
  for (const Warning &warning : warnings) {
    std::string line = session->where + warningLine(warning.record);
    // In CSV or TSV each row and column makes a distinct line; in aligned output the suffix is the
    // same for every row, so one kind of warning is shown once.
    if (session->format != OutputFormat::Aligned && warning.row > 0)
      line += " (row " + std::to_string(warning.row) + ", column " + warning.column + ")";
    else if (warning.row > 0)
      line += " (values marked \xE2\x80\xA6)";
    if (std::find(shown.begin(), shown.end(), line) != shown.end())
      continue;
    shown.push_back(line);
    *session->err << line << "\n";
  }
  // With --strict, any warning marks a failure even after a successful command.
  if (!warnings.empty() && session->strict)
    noteFailure(session);
}

void show(Session *session, const std::string &sql, const Outcome &outcome, Shape shape) {
  if (outcome.ok && outcome.hasResult)
    writeResults(session, tableText(*session, shape ? shape(outcome.table) : outcome.table));
  else if (outcome.ok && session->format == OutputFormat::Aligned)
    *session->out << changeSummary(sql, outcome.rowsChanged);
  session->out->flush();
  for (const QueuedError &error : outcome.errors)
    *session->err << session->where << errorLine(error);
  showWarnings(session, outcome.warnings);
  // A cancelled command was already reported by afterCommand's reconnect, so only a plain
  // interrupt gets this line.
  if (outcome.interrupted && !outcome.cancelled)
    *session->err << "\nkelsql: interrupted; the rows are not shown\n"; // after the ^C
  session->err->flush();
  if (!outcome.ok)
    noteFailure(session);
}

void fail(Session *session, const std::string &reason) {
  *session->err << "kelsql: " << session->where << reason << "\n";
  session->err->flush();
  noteFailure(session);
}

} // namespace kelsql
