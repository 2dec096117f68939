// copy_in.cpp - header, then prepare-bind-execute per row.
#include "copy_in.h"

namespace kelsql {

namespace {

// The INSERT for columns with the fields marked in nulls written as NULL.
std::string insertSql(const std::string &table, const std::vector<std::string> &columns,
                      const std::vector<bool> &nulls) {
  // Builds both lists in column order, and nulls needs one entry per column: columns a and b with
  // nulls {false, true} give INSERT INTO "t" ("a", "b") VALUES (?, NULL).
  std::string names, values;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    names += (c > 0 ? ", " : "") + quotedName(columns[c]);
    values += c > 0 ? ", " : "";
    values += nulls[c] ? "NULL" : "?";
  }
  return "INSERT INTO " + quotedName(table) + " (" + names + ") VALUES (" + values + ")";
}

// Takes result by value and keeps its errors and row count, marking only the failure and where it
// is.
CopyResult failed(CopyResult result, long line, std::string problem) {
  result.ok = false;
  result.line = line;
  result.problem = std::move(problem);
  return result;
}

// Runs sql without a result; false with its errors appended.
bool plain(const Link &link, const char *sql, std::vector<QueuedError> *errors) {
  // The outcome's errors are appended whether or not the command succeeded.
  Outcome outcome = runSql(link, sql);
  errors->insert(errors->end(), outcome.errors.begin(), outcome.errors.end());
  return outcome.ok;
}

CopyResult insertRows(const Link &link, const std::string &table, DelimitedReader *reader,
                      long progressEvery, const std::function<void(long)> &progress) {
  CopyResult result;
  std::vector<Cell> fields;
  std::string why;
  // The first record names the columns; a header that is empty, NULL or malformed ends the copy
  // before any insert.
  RecordResult read = readRecord(reader, &fields, &why);
  if (read == RecordResult::End)
    return failed(result, 0, "the file is empty: its first line names the columns");
  if (read == RecordResult::Malformed)
    return failed(result, reader->recordLine, why);
  std::vector<std::string> columns;
  for (const Cell &field : fields) {
    if (!field || field->empty())
      return failed(result, reader->recordLine, "a column name in the first line is empty");
    columns.push_back(*field);
  }

  // Starts empty, and every record has at least one field, so the first row always prepares.
  std::vector<bool> prepared; // the NULL pattern of the prepared insert
  while ((read = readRecord(reader, &fields, &why)) == RecordResult::Record) {
    if (fields.size() != columns.size())
      return failed(result, reader->recordLine,
                    std::to_string(fields.size()) + " fields where the first line names " +
                        std::to_string(columns.size()) + " columns");
    std::vector<bool> nulls;
    std::vector<std::string> values;
    for (const Cell &field : fields) {
      // Only non-NULL fields are bound, in field order, matching the "?" placeholders insertSql
      // writes for them.
      nulls.push_back(!field);
      if (field)
        values.push_back(*field);
    }
    // The insert is prepared again only when the NULL pattern changes, so rows that alternate
    // patterns prepare on every row.
    if (nulls != prepared) {
      if (!prepare(link, insertSql(table, columns, nulls), &result.errors))
        return failed(result, reader->recordLine, "");
      prepared = nulls;
    }
    if (executeBound(link, values, &result.errors) < 0)
      return failed(result, reader->recordLine, "");
    ++result.rows;
    // With progressEvery 1000, progress runs after rows 1000, 2000 and so on.
    if (progressEvery > 0 && result.rows % progressEvery == 0)
      progress(result.rows);
  }
  if (read == RecordResult::Malformed)
    return failed(result, reader->recordLine, why);
  result.ok = true;
  return result;
}

} // namespace

// Doubles each double quote, so the name my"t becomes "my""t".
std::string quotedName(const std::string &name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + "\"";
}

// A savepoint works both inside a transaction and outside, where it
// starts one that RELEASE commits.
CopyResult copyIn(const Link &link, const std::string &table, DelimitedReader *reader,
                  long progressEvery, const std::function<void(long)> &progress) {
  CopyResult result;
  // When the savepoint cannot be set, nothing is read and the result stays not ok, holding the
  // server's errors.
  if (!plain(link, "SAVEPOINT kelsql_copy", &result.errors))
    return result;
  result = insertRows(link, table, reader, progressEvery, progress);
  if (!result.ok) {
    // The rows are rolled back, and the savepoint is then released so it does not stay behind;
    // outside a transaction, that release ends the transaction the savepoint started.
    plain(link, "ROLLBACK TO kelsql_copy", &result.errors);
    plain(link, "RELEASE kelsql_copy", &result.errors);
  } else if (!plain(link, "RELEASE kelsql_copy", &result.errors)) {
    // A failed release turns the result into a failure, though rows still counts the inserts made.
    result.ok = false;
  }
  return result;
}

} // namespace kelsql
