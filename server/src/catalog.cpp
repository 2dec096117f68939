// catalog.cpp - catalog subqueries over sqlite_schema and pragma_table_info.
#include "catalog.h"

#include "column_type.h"

#include <sqlite3.h>

#include <cstring>

namespace kelserver {

namespace {

// User tables and views; SQLite's own tables stay hidden.
constexpr const char *kUserTables =
    "main.sqlite_schema WHERE type IN ('table', 'view') "
    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

// Lists user tables and views by name, with their type upper-cased. nameColumn becomes the alias
// of the name column, and the caller quotes it where it is a keyword. COLLATE NOCASE makes
// comparisons and ordering on the name ignore case.
std::string tableCatalog(const char *nameColumn) {
  return std::string("SELECT name COLLATE NOCASE AS ") + nameColumn +
         ", upper(type) AS TYPE FROM " + kUserTables;
}

std::string columnCatalog(std::string_view databaseName) {
  auto field = [](const char *name) {
    return std::string("kel_column_type(c.type, '") + name + "') AS " + name;
  };
  // An INTEGER PRIMARY KEY is the row id and never NULL, declared so or not.
  return "SELECT " + quoteLiteral(databaseName) +
         " AS TABLE_QUALIFIER, '' AS TABLE_OWNER, t.name COLLATE NOCASE AS TABLE_NAME, "
         "c.name AS COLUMN_NAME, " +
         field("DATA_TYPE") + ", " + field("TYPE_NAME") + ", " + field("PRECISION") + ", " +
         field("LENGTH") + ", " + field("SCALE") + ", " + field("RADIX") +
         ", CASE WHEN c.\"notnull\" OR (c.pk = 1 AND upper(c.type) = 'INTEGER') THEN 0 ELSE 1 "
         "END AS NULLABLE, '' AS REMARKS, c.cid + 1 AS ORDINAL_POSITION "
         "FROM (SELECT name FROM " +
         kUserTables + ") AS t JOIN pragma_table_info(t.name) AS c";
}

// A NULL declared type is mapped as the empty declaration. A NULL or unknown field yields NULL,
// and so does RADIX for types whose radix is 0.
void columnTypeFunction(sqlite3_context *context, int, sqlite3_value **arguments) {
  const auto *declared = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
  const auto *field = reinterpret_cast<const char *>(sqlite3_value_text(arguments[1]));
  const ColumnType type = columnTypeOf(declared ? declared : "");
  if (!field) {
    sqlite3_result_null(context);
  } else if (std::strcmp(field, "TYPE_NAME") == 0) {
    // typeName points to string literals returned by columnTypeOfKind, so SQLite may keep the
    // pointer without copying it.
    sqlite3_result_text(context, type.typeName, -1, SQLITE_STATIC);
  } else if (std::strcmp(field, "DATA_TYPE") == 0) {
    sqlite3_result_int(context, type.sqlType);
  } else if (std::strcmp(field, "PRECISION") == 0) {
    sqlite3_result_int(context, type.precision);
  } else if (std::strcmp(field, "LENGTH") == 0) {
    sqlite3_result_int(context, type.length);
  } else if (std::strcmp(field, "SCALE") == 0) {
    sqlite3_result_int(context, type.scale);
  } else if (std::strcmp(field, "RADIX") == 0) {
    if (type.radix != 0)
      sqlite3_result_int(context, type.radix);
    else
      sqlite3_result_null(context);
  } else {
    sqlite3_result_null(context);
  }
}

} // namespace

// Example: O'Brien becomes 'O''Brien'.
std::string quoteLiteral(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'')
      quoted += '\'';
  }
  return quoted + "'";
}

// Names match exactly, case included; the alias TABLE is quoted because it is an SQL keyword.
std::string catalogQuery(std::string_view name, std::string_view databaseName) {
  if (name == "TAB")
    return tableCatalog("\"TABLE\"");
  if (name == "REC")
    return tableCatalog("RECNAME");
  if (name == "ODBCCOL" || name == "ODBCVAR")
    return columnCatalog(databaseName);
  return {};
}

// SQLITE_INNOCUOUS lets the function run inside views and triggers even when the schema is not
// trusted; SQLITE_DETERMINISTIC lets SQLite treat equal arguments as giving equal results.
bool registerCatalogFunctions(sqlite3 *db) {
  return sqlite3_create_function_v2(db, "kel_column_type", 2,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, columnTypeFunction, nullptr, nullptr,
                                    nullptr) == SQLITE_OK;
}

} // namespace kelserver
