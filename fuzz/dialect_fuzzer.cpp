// dialect_fuzzer.cpp - arbitrary command texts through the dialect
// translation, and what it yields through SQLite's parser.
//
// The text is translated for database DB1; a translation is then prepared
// (never run) on an in-memory database with a table, a view and the catalog
// functions, as a session would prepare it. The same text is also
// translated as the PostgreSQL backend translates it (its literals,
// placeholders and catalogs), which has no parser here to feed.
#include "catalog.h"
#include "dialect.h"
#include "postgres_catalog.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

sqlite3 *database() {
  static sqlite3 *db = [] {
    sqlite3 *opened = nullptr;
    check(sqlite3_open(":memory:", &opened) == SQLITE_OK);
    check(kelserver::registerCatalogFunctions(opened));
    check(sqlite3_exec(opened,
                       "CREATE TABLE T1(A INTEGER PRIMARY KEY, B VARCHAR(20), C NUMERIC(8,2));"
                       "CREATE VIEW V1 AS SELECT A, B FROM T1;",
                       nullptr, nullptr, nullptr) == SQLITE_OK);
    return opened;
  }();
  return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  kelserver::Translation translation;
  kelserver::Failure failure;
  if (!kelserver::translate(text, "DB1", &translation, &failure)) {
    check(!failure.sqlState.empty());
    return 0;
  }
  for (const auto &[column, name] : translation.columnNames)
    check(column >= 1);
  sqlite3_stmt *statement = nullptr;
  const char *rest = nullptr;
  sqlite3_prepare_v2(database(), translation.sql.c_str(),
                     static_cast<int>(translation.sql.size()), &statement, &rest);
  sqlite3_finalize(statement);

  kelserver::DialectRules postgres;
  postgres.flavor = kelserver::SqlFlavor::Postgres;
  postgres.catalogQuery = kelserver::postgresCatalogQuery;
  postgres.isCatalogColumn = kelserver::isPostgresCatalogColumn;
  kelserver::Translation forPostgres;
  if (!kelserver::translate(text, "DB1", postgres, &forPostgres, &failure))
    check(!failure.sqlState.empty());
  return 0;
}
