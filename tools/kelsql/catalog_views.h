// catalog_views.h - the catalog listings cut down to what a person asks
// for with \dt and \d.
#ifndef KELSQL_CATALOG_VIEWS_H
#define KELSQL_CATALOG_VIEWS_H

#include "result_table.h"

#include <string>

namespace kelsql {

// From the table listing (columns TABLE_QUALIFIER .. REMARKS): one column
// "table" with the names. A listing without a TABLE_NAME column is
// returned as it is.
ResultTable tablesView(const ResultTable &listing);

// The SQL that lists the names (column TABLE_NAME) of database's tables or
// views (type "TABLE" or "VIEW") from its catalog of tables, or of records
// in record mode; the library's own listing does not tell them apart.
std::string listingOfTypeSql(const std::string &database, bool recordMode,
                             const std::string &type);

// A name as an SQL text literal: in single quotes, each quote doubled.
std::string sqlText(const std::string &name);

// The SQL that lists table's primary key columns (one column), indexes
// (name, unique, columns) and foreign keys (columns, referenced table,
// referenced columns), through SQLite's table-valued pragmas.
std::string primaryKeySql(const std::string &table);
std::string indexesSql(const std::string &table);
std::string foreignKeysSql(const std::string &table);

// From the column listing (TABLE_QUALIFIER .. REMARKS): the columns
// "column", "type", "precision", "scale" and "nullable" (yes or no). A
// listing without the columns needed is returned as it is.
ResultTable columnsView(const ResultTable &listing);

} // namespace kelsql

#endif
