// postgres_catalog.cpp - catalog subqueries over pg_class and pg_attribute.
#include "postgres_catalog.h"

#include "plain_name.h"
#include "postgres_types.h"

namespace kelserver {

namespace {

constexpr const char *kColumnNames[] = {
    "TABLE",     "RECNAME",   "TYPE",   "TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME",
    "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME", "PRECISION",  "LENGTH",      "SCALE",
    "RADIX",     "NULLABLE",  "REMARKS", "ORDINAL_POSITION"};

// Tables, views and their kin of the schemas a user may have, joined to
// their schema n; PostgreSQL reserves the prefix pg_ for its own schemas,
// the temporary ones and pg_toast among them.
constexpr const char *kTablesFrom =
    "pg_catalog.pg_class AS c JOIN pg_catalog.pg_namespace AS n ON n.oid = c.relnamespace";
constexpr const char *kTablesWhere =
    "c.relkind IN ('r', 'p', 'f', 'v', 'm') AND n.nspname <> 'information_schema' "
    "AND pg_catalog.left(n.nspname, 3) <> 'pg_' "
    "AND pg_catalog.has_schema_privilege(n.oid, 'USAGE') "
    "AND (pg_catalog.has_table_privilege(c.oid, "
    "'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
    "OR pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))";

// The name that reaches the table from a statement: alone when the search
// path finds the table by it, else qualified by the schema.
constexpr const char *kTableName =
    "CASE WHEN pg_catalog.pg_table_is_visible(c.oid) THEN c.relname::text "
    "ELSE n.nspname::text || '.' || c.relname::text END";

// A string literal that means text whatever standard_conforming_strings
// says: backslashes only in the escape form, doubled there.
std::string literal(std::string_view text) {
  const bool escape = text.find('\\') != std::string_view::npos;
  std::string quoted = escape ? "E'" : "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'' || (escape && c == '\\'))
      quoted += c;
  }
  return quoted + "'::text";
}

std::string tableCatalog(const char *nameColumn) {
  return std::string("SELECT ") + kTableName + " AS " + nameColumn +
         ", CASE WHEN c.relkind IN ('v', 'm') THEN 'VIEW' ELSE 'TABLE' END::text AS \"TYPE\" "
         "FROM " +
         kTablesFrom + " WHERE " + kTablesWhere + " ORDER BY 1";
}

std::string columnCatalog(std::string_view databaseName) {
  auto field = [](const char *name) {
    return postgresTypeFieldSql(name, "x.type_oid", "x.type_mod") + " AS \"" + name + "\"";
  };
  // A domain's column describes as the domain's base type, as PostgreSQL
  // describes it in results.
  return "SELECT " + literal(databaseName) +
         " AS \"TABLE_QUALIFIER\", ''::text AS \"TABLE_OWNER\", x.table_name AS \"TABLE_NAME\", "
         "x.column_name AS \"COLUMN_NAME\", " +
         field("DATA_TYPE") + ", " + field("TYPE_NAME") + ", " + field("PRECISION") + ", " +
         field("LENGTH") + ", " + field("SCALE") + ", " + field("RADIX") +
         ", x.nullable AS \"NULLABLE\", ''::text AS \"REMARKS\", "
         "x.ordinal AS \"ORDINAL_POSITION\" FROM (SELECT " +
         kTableName +
         " AS table_name, a.attname::text AS column_name, "
         "CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END AS type_oid, "
         "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS type_mod, "
         "CASE WHEN a.attnotnull THEN 0 ELSE 1 END AS nullable, "
         "(SELECT pg_catalog.count(*) FROM pg_catalog.pg_attribute AS b "
         "WHERE b.attrelid = a.attrelid AND b.attnum > 0 AND b.attnum <= a.attnum "
         "AND NOT b.attisdropped)::integer AS ordinal FROM " +
         kTablesFrom +
         " JOIN pg_catalog.pg_attribute AS a ON a.attrelid = c.oid AND a.attnum > 0 "
         "AND NOT a.attisdropped JOIN pg_catalog.pg_type AS t ON t.oid = a.atttypid WHERE " +
         kTablesWhere +
         " AND (pg_catalog.has_table_privilege(c.oid, "
         "'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
         "OR pg_catalog.has_column_privilege(c.oid, a.attnum, "
         "'SELECT, INSERT, UPDATE, REFERENCES'))) AS x ORDER BY x.table_name, x.ordinal";
}

} // namespace

std::string postgresCatalogQuery(std::string_view name, std::string_view databaseName) {
  if (name == "TAB")
    return tableCatalog("\"TABLE\"");
  if (name == "REC")
    return tableCatalog("\"RECNAME\"");
  if (name == "ODBCCOL" || name == "ODBCVAR")
    return columnCatalog(databaseName);
  return {};
}

bool isPostgresCatalogColumn(std::string_view word) {
  const std::string upper = upperCase(word);
  for (const char *name : kColumnNames)
    if (upper == name)
      return true;
  return false;
}

} // namespace kelserver
