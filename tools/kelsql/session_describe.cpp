// session_describe.cpp - \d TABLE and \d+ TABLE.
#include "catalog_views.h"
#include "session_commands.h"
#include "session_link.h"
#include "session_report.h"

namespace kelsql {

namespace {

// The rows of sql, run quietly; nothing when it failed (then the errors
// are shown and the failure noted).
std::vector<std::vector<Cell>> rowsOf(Session *session, const std::string &sql) {
  // On failure an empty list comes back, so describeKeys simply leaves that section out.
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

// A cell without a value reads as empty text.
std::string textOf(const Cell &cell) { return cell ? *cell : ""; }

} // namespace

bool describe(Session *session, const std::string &table) {
  const Outcome outcome = guarded(session, [&] { return runColumnListing(session->link, table); });
  afterCommand(session, outcome);
  // Success with a result but no rows means no such table. Server errors instead go through show,
  // which prints them and notes the failure.
  if (outcome.ok && outcome.hasResult && outcome.table.rows.empty()) {
    fail(session, "no table named " + table);
    return false;
  }
  show(session, "", outcome, columnsView);
  return outcome.ok;
}

void describeKeys(Session *session, const std::string &table) {
  std::string text;
  std::string key;
  // Key columns are joined in the order the query returns them: rows a and b give "Primary key:
  // (a, b)".
  for (const std::vector<Cell> &row : rowsOf(session, primaryKeySql(table)))
    key += (key.empty() ? "" : ", ") + textOf(row[0]);
  if (!key.empty())
    text += "Primary key: (" + key + ")\n";
  std::string indexes;
  // Each row is the index name, a unique flag where "1" means UNIQUE, and its column list.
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

} // namespace kelsql
