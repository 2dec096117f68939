// catalog.h - the server's catalogs as SQLite subqueries.
//
// Clients list tables and columns through four catalogs, each qualified by
// the database name: $TAB and $REC (one row per table or view, its name in
// TABLE or RECNAME) and $ODBCCOL and $ODBCVAR (one row per column, in the
// layout of ODBC's column listing). The record catalogs show the same
// tables as the table catalogs: in SQLite a record type is a table.
#ifndef KELSERVER_CATALOG_H
#define KELSERVER_CATALOG_H

#include <string>
#include <string_view>

struct sqlite3;

namespace kelserver {

// The SELECT, without parentheses, that yields catalog name (TAB, REC,
// ODBCCOL or ODBCVAR, upper case) for the database known to the client as
// databaseName; empty for any other name.
std::string catalogQuery(std::string_view name, std::string_view databaseName);

// Registers on db the SQL function kel_column_type(declared, field) that
// the column catalogs use: field DATA_TYPE, PRECISION, LENGTH, SCALE or
// RADIX gives a number, TYPE_NAME a text, as columnTypeOf gives them.
// False when SQLite refuses.
bool registerCatalogFunctions(sqlite3 *db);

// SQL text for a string literal: quotes around, inner quotes doubled.
std::string quoteLiteral(std::string_view text);

} // namespace kelserver

#endif
