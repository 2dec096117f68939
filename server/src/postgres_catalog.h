// postgres_catalog.h - the server's catalogs as PostgreSQL subqueries.
//
// The same four catalogs as on SQLite (catalog.h), with the same result
// columns in the same order and of the same types, answered from
// PostgreSQL's system catalogs for the connected database:
//   - one row per table, partitioned table, foreign table, view and
//     materialized view (TYPE says TABLE or VIEW) outside PostgreSQL's own
//     schemas (pg_catalog, information_schema, pg_toast, the temporary
//     ones), of a schema the role may use, on which the role holds some
//     privilege, on the whole table or on one of its columns;
//   - in the column catalogs, one row per column of such a table that the
//     role holds a privilege on (on the column or the whole table), in
//     column order; ORDINAL_POSITION counts the table's columns from 1,
//     dropped ones left out; the type columns follow postgresColumnType
//     (postgres_types.h); NULLABLE is 0 for NOT NULL columns (primary keys
//     among them).
// Names are as PostgreSQL stores them (unquoted names are folded to lower
// case when a table is created). A table that the search path finds by its
// name alone is listed by that name, any other as schema.name, so that each
// listed name, written as it is in a statement, reaches its table. Rows
// come ordered by table name, then column order; the names compare as
// PostgreSQL compares texts, so with regard to case.
//
// What the dialect must do with these queries, on the PostgreSQL backend:
//   - db.$NAME becomes "(" + postgresCatalogQuery(NAME, database) + ")
//     AS \"$NAME\"", as on SQLite.
//   - The queries name their columns in upper case between double quotes
//     ("TABLE", "RECNAME", "TYPE", "TABLE_QUALIFIER", ...), the names the
//     clients expect to read back. PostgreSQL folds unquoted names to lower
//     case, so in a command that reads a catalog, every unquoted word for
//     which isPostgresCatalogColumn is true must be written as its upper
//     case between double quotes, unless it is followed by "(" (a function,
//     as length(...)) or preceded by the word DOUBLE (the type DOUBLE
//     PRECISION). Words after a "." count too (x.TABLE_NAME becomes
//     x."TABLE_NAME"). TABLE is one of these words: SELECT TABLE FROM
//     db.$TAB becomes SELECT "TABLE" FROM (...) AS "$TAB", and SELECT
//     COLUMN_NAME FROM db.$ODBCCOL WHERE TABLE_NAME EQ 't1' becomes SELECT
//     "COLUMN_NAME" FROM (...) AS "$ODBCCOL" WHERE "TABLE_NAME" = 't1'.
//     (A table of the user's own joined in such a command must then have
//     its columns of those names written quoted, in lower case.)
#ifndef KELSERVER_POSTGRES_CATALOG_H
#define KELSERVER_POSTGRES_CATALOG_H

#include <string>
#include <string_view>

namespace kelserver {

// The SELECT, without parentheses, that yields catalog name (TAB, REC,
// ODBCCOL or ODBCVAR, upper case) on PostgreSQL for the database known to
// the client as databaseName (TABLE_QUALIFIER's value); empty for any
// other name. It reads only PostgreSQL's system catalogs and privilege
// functions, so it works for every role.
std::string postgresCatalogQuery(std::string_view name, std::string_view databaseName);

// True when word, compared without regard to case, names a column of one
// of the catalogs: TABLE, RECNAME, TYPE, TABLE_QUALIFIER, TABLE_OWNER,
// TABLE_NAME, COLUMN_NAME, DATA_TYPE, TYPE_NAME, PRECISION, LENGTH, SCALE,
// RADIX, NULLABLE, REMARKS or ORDINAL_POSITION.
bool isPostgresCatalogColumn(std::string_view word);

} // namespace kelserver

#endif
