// The catalogs on PostgreSQL against the catalogs on SQLite, and the
// PostgreSQL type mapping against what a real PostgreSQL reports. Each test
// has a database of its own in the fixture's cluster.
#include "catalog.h"
#include "column_type.h"
#include "postgres_catalog.h"
#include "postgres_cluster.h"
#include "postgres_types.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelserver {
namespace {

using kel::test::PostgresCluster;
using Rows = std::vector<std::vector<std::string>>;

// Checks kelserver's PostgreSQL catalog queries and type mapping against a live PostgreSQL cluster
// and against the SQLite catalogs. Result holds one query's column names, one ColumnType per
// column, and its rows as text. It is filled either by runOnPostgres through libpq or by
// runOnSqlite, so the two sides compare with plain equality. The PostgresCatalogTest fixture finds
// a cluster in SetUp and makes a fresh database named after the test. It creates roles on request,
// and in TearDown it drops the database and every role it made. fromCatalog wraps a catalog query
// as an aliased subquery, the way a client command reads it.
struct Result {
  std::vector<std::string> names;
  std::vector<ColumnType> types; // as each column describes
  Rows rows;                     // NULL as "NULL"
};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// Column types come from postgresColumnType applied to each field's type oid and modifier, so they
// reflect what PostgreSQL reports rather than any declaration.
Result runOnPostgres(PGconn *connection, const std::string &sql) {
  Result out;
  // The unique_ptr with PQclear frees the result on every return path.
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, sql.c_str()),
                                                       &PQclear);
  // A status other than rows is reported but does not stop the function; the loops below still
  // read whatever fields and rows the result has.
  EXPECT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK)
      << PQresultErrorMessage(result.get()) << sql;
  for (int c = 0; c < PQnfields(result.get()); ++c) {
    out.names.push_back(PQfname(result.get(), c));
    out.types.push_back(postgresColumnType(PQftype(result.get(), c), PQfmod(result.get(), c)));
  }
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    out.rows.emplace_back();
    for (int c = 0; c < PQnfields(result.get()); ++c)
      out.rows.back().push_back(PQgetisnull(result.get(), r, c) ? "NULL"
                                                                : PQgetvalue(result.get(), r, c));
  }
  return out;
}

// Columns describe as kelserver describes SQLite's: by declaration, else by
// the first row's value.
Result runOnSqlite(sqlite3 *db, const std::string &sql) {
  Result out;
  sqlite3_stmt *statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db) << " " << sql;
  const int columns = sqlite3_column_count(statement);
  // Steps at most 10000 rows; the guard bounds the loop whatever sqlite3_step keeps returning.
  for (int guard = 0; guard < 10000 && sqlite3_step(statement) == SQLITE_ROW; ++guard) {
    out.rows.emplace_back();
    for (int c = 0; c < columns; ++c) {
      // sqlite3_column_text converts each value to text and gives null for SQL NULL, which becomes
      // NULL to match runOnPostgres.
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
      out.rows.back().push_back(text ? text : "NULL");
    }
    // Types are taken from the first row only, because sqlite3_column_type reports the storage of
    // the current row's value; with no rows, types stays empty.
    if (out.types.empty())
      for (int c = 0; c < columns; ++c) {
        const char *declared = sqlite3_column_decltype(statement, c);
        out.types.push_back(declared ? columnTypeOf(declared)
                                     : columnTypeOfStorage(sqlite3_column_type(statement, c)));
      }
  }
  for (int c = 0; c < columns; ++c)
    out.names.push_back(sqlite3_column_name(statement, c));
  sqlite3_finalize(statement);
  return out;
}

class PostgresCatalogTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(kel::test::findPostgresCluster(&cluster, &why)) << why;
    // The database is named after the test, lowercased because PostgreSQL folds unquoted
    // identifiers, e.g. ColumnsKeepTheirOrderUnderTheClientsOrdering gives
    // kel_catalog_columnskeeptheirorderundertheclientsordering.
    database = "kel_catalog_" + std::string(::testing::UnitTest::GetInstance()
                                                ->current_test_info()
                                                ->name());
    for (char &c : database)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Any database left under the same name is dropped first, WITH (FORCE) ending its sessions, so
    // CREATE DATABASE cannot fail on a leftover.
    admin("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", "");
    admin("CREATE DATABASE " + database, "");
  }
  // Failures here are written into error and never checked, so one failed drop does not stop the
  // others.
  void TearDown() override {
    std::string error;
    kel::test::adminExec(cluster, "", "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)",
                         &error);
    for (const std::string &role : roles)
      kel::test::adminExec(cluster, "", "DROP ROLE IF EXISTS " + role, &error);
  }

  // An empty in runs the SQL outside this test's database, as SetUp and createRole do; the ASSERT
  // returns only from admin, so the calling test goes on after a failure.
  void admin(const std::string &sql, const std::string &in) {
    std::string error;
    ASSERT_TRUE(kel::test::adminExec(cluster, in, sql, &error)) << error << sql;
  }

  // A connection to this test's database as the superuser, or as user
  // with password over TCP.
  Connection connect(const std::string &user = "", const std::string &password = "") {
    // With no user, the admin conninfo is used; with a user, the cluster's conninfo plus
    // passfile=/dev/null, so only the password given here, quoted by conninfoValue, is offered.
    const std::string conninfo =
        user.empty() ? cluster.adminConninfo + " dbname=" + database
                     : cluster.conninfo + " dbname=" + database + " user=" + user +
                           " passfile=/dev/null password=" + kel::test::conninfoValue(password);
    Connection connection(PQconnectdb(conninfo.c_str()), &PQfinish);
    // A failed connection is still returned, so later queries on it fail instead of the test
    // stopping here.
    EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
    return connection;
  }

  void createRole(const std::string &role, const std::string &password) {
    // The role is recorded before it is created, so TearDown drops it even when creation fails
    // partway.
    roles.push_back(role);
    admin("DROP ROLE IF EXISTS " + role, "");
    admin("CREATE ROLE " + role + " LOGIN PASSWORD " + kel::test::sqlLiteral(password), "");
  }

  PostgresCluster cluster;
  std::string database;
  std::vector<std::string> roles;
};

// The catalog as a client command reads it: db.$NAME replaced, and the
// catalog's column names quoted in upper case (see postgres_catalog.h).
std::string fromCatalog(const std::string &query, const char *name) {
  // For example, fromCatalog("Q", "TAB") gives (Q) AS "$TAB".
  return "(" + query + ") AS \"$" + name + "\"";
}

TEST_F(PostgresCatalogTest, SameColumnsRowsAndDescriptionsAsOnSqlite) {
  // Declarations that mean the same to a client on both.
  const struct {
    const char *column;
    const char *sqlite;
    const char *postgres;
  } columns[] = {
      {"id", "INTEGER PRIMARY KEY", "INTEGER PRIMARY KEY"},
      {"name", "VARCHAR(20) NOT NULL", "VARCHAR(20) NOT NULL"},
      {"price", "NUMERIC(8,2)", "NUMERIC(8,2)"},
      {"born", "DATE", "DATE"},
      {"at", "TIME", "TIME"},
      {"flag", "BOOLEAN", "BOOLEAN"},
      {"big", "BIGINT", "BIGINT"},
      {"small", "SMALLINT NOT NULL", "SMALLINT NOT NULL"},
      {"r", "REAL", "REAL"},
      {"d", "DOUBLE PRECISION", "DOUBLE PRECISION"},
      {"code", "CHAR(3)", "CHAR(3)"},
      {"note", "TEXT", "TEXT"},
      {"long_note", "VARCHAR(300)", "VARCHAR(300)"},
      {"data", "BLOB", "BYTEA"},
      {"ts", "TIMESTAMP", "TIMESTAMP(3)"},
  };
  std::string sqliteTable = "CREATE TABLE t1 (", postgresTable = sqliteTable;
  for (const auto &column : columns) {
    // The first entry is recognized by its address, so it alone gets no leading comma.
    const char *comma = &column == columns ? "" : ", ";
    sqliteTable += comma + std::string(column.column) + " " + column.sqlite;
    postgresTable += comma + std::string(column.column) + " " + column.postgres;
  }
  const std::string others = "CREATE TABLE alpha (x INTEGER NOT NULL, y VARCHAR(5));"
                             "CREATE VIEW v AS SELECT id, name FROM t1;";

  sqlite3 *raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  // The catalog functions must be registered on this connection before any catalog query runs on
  // it.
  ASSERT_TRUE(registerCatalogFunctions(db.get()));
  ASSERT_EQ(sqlite3_exec(db.get(), (sqliteTable + ");" + others).c_str(), nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  admin(postgresTable + ");" + others, database);
  Connection connection = connect();

  // SQLite lists in creation order; PostgreSQL by name, then column order.
  const struct {
    const char *name;
    const char *sqliteOrder;
  } catalogs[] = {{"TAB", "1"},
                  {"REC", "1"},
                  {"ODBCCOL", "\"TABLE_NAME\", \"ORDINAL_POSITION\""},
                  {"ODBCVAR", "\"TABLE_NAME\", \"ORDINAL_POSITION\""}};
  for (const auto &catalog : catalogs) {
    SCOPED_TRACE(catalog.name);
    const Result expected =
        runOnSqlite(db.get(), "SELECT * FROM (" + catalogQuery(catalog.name, "Db1") +
                                  ") ORDER BY " + catalog.sqliteOrder);
    const Result got =
        runOnPostgres(connection.get(), postgresCatalogQuery(catalog.name, "Db1"));
    EXPECT_EQ(got.names, expected.names);
    EXPECT_EQ(got.rows, expected.rows);
    // Descriptions are compared only by SQL type and precision.
    ASSERT_EQ(got.types.size(), expected.types.size());
    for (std::size_t c = 0; c < got.types.size(); ++c) {
      EXPECT_EQ(got.types[c].sqlType, expected.types[c].sqlType) << got.names[c];
      EXPECT_EQ(got.types[c].precision, expected.types[c].precision) << got.names[c];
    }
  }

  // The commands the client library and the driver send, as the dialect
  // turns them into SQL, give the same on both.
  const std::string tab = fromCatalog(postgresCatalogQuery("TAB", "Db1"), "TAB");
  const std::string rec = fromCatalog(postgresCatalogQuery("REC", "Db1"), "REC");
  const std::string col = fromCatalog(postgresCatalogQuery("ODBCCOL", "Db1"), "ODBCCOL");
  const std::string sqliteTab = fromCatalog(catalogQuery("TAB", "Db1"), "TAB");
  const std::string sqliteRec = fromCatalog(catalogQuery("REC", "Db1"), "REC");
  const std::string sqliteCol = fromCatalog(catalogQuery("ODBCCOL", "Db1"), "ODBCCOL");
  const std::string tables = "SELECT 'Db1', '', \"TABLE\", 'TABLE', '' FROM %s ORDER BY 4, 1, 2, 3";
  const std::string columnList =
      "SELECT \"TABLE_QUALIFIER\", \"TABLE_OWNER\", \"TABLE_NAME\", \"COLUMN_NAME\", "
      "\"DATA_TYPE\", \"TYPE_NAME\", \"PRECISION\", \"LENGTH\", \"SCALE\", \"RADIX\", "
      "\"NULLABLE\", \"REMARKS\" FROM %s WHERE \"TABLE_NAME\" = 't1' "
      "ORDER BY \"TABLE_QUALIFIER\", \"TABLE_OWNER\", \"TABLE_NAME\"";
  // text is taken by value, so each call edits its own copy; only the first %s is replaced.
  auto with = [](std::string text, const std::string &from) {
    return text.replace(text.find("%s"), 2, from);
  };
  // Names of literal columns differ (PostgreSQL says ?column?); the
  // client's FORMAT clauses name those.
  const struct {
    std::string postgres;
    std::string sqlite;
    bool sameNames;
  } commands[] = {
      {with(tables, tab), with(tables, sqliteTab), false},
      {"SELECT \"RECNAME\" AS \"TABLE_NAME\" FROM " + rec + " WHERE \"TYPE\" = 'VIEW' ORDER BY 1",
       "SELECT \"RECNAME\" AS \"TABLE_NAME\" FROM " + sqliteRec +
           " WHERE \"TYPE\" = 'VIEW' ORDER BY 1",
       true},
      {"SELECT \"TABLE\", \"TYPE\" FROM " + tab + " ORDER BY 1",
       "SELECT \"TABLE\", \"TYPE\" FROM " + sqliteTab + " ORDER BY 1", true},
      {with(columnList, col), with(columnList, sqliteCol), true},
  };
  for (const auto &command : commands) {
    SCOPED_TRACE(command.postgres);
    const Result expected = runOnSqlite(db.get(), command.sqlite);
    const Result got = runOnPostgres(connection.get(), command.postgres);
    if (command.sameNames) {
      EXPECT_EQ(got.names, expected.names);
    }
    EXPECT_EQ(got.rows, expected.rows);
  }
}

TEST_F(PostgresCatalogTest, ARoleSeesOnlyWhatItHoldsPrivilegesOn) {
  createRole("kel_catalog_reader", "reader's secret");
  admin("CREATE TABLE open_t (a INTEGER, b TEXT);"
        "CREATE TABLE partial_t (a INTEGER, secret TEXT);"
        "CREATE TABLE closed_t (a INTEGER);"
        "CREATE VIEW open_v AS SELECT a FROM open_t;"
        "CREATE SCHEMA hidden; CREATE TABLE hidden.h (a INTEGER);"
        "CREATE SCHEMA shared; CREATE TABLE shared.s (a INTEGER, b INTEGER);"
        "GRANT SELECT ON open_t, open_v, hidden.h TO kel_catalog_reader;"
        "GRANT SELECT (a) ON partial_t TO kel_catalog_reader;"
        "GRANT USAGE ON SCHEMA shared TO kel_catalog_reader;"
        "GRANT INSERT ON shared.s TO kel_catalog_reader;",
        database);
  Connection connection = connect("kel_catalog_reader", "reader's secret");
  // The role creates a temporary table of its own, and the expected lists below leave it out.
  std::unique_ptr<PGresult, decltype(&PQclear)> temporary(
      PQexec(connection.get(), "CREATE TEMPORARY TABLE scratch (a INTEGER)"), &PQclear);
  ASSERT_EQ(PQresultStatus(temporary.get()), PGRES_COMMAND_OK);

  // hidden.h is absent despite its SELECT grant because the role has no USAGE on hidden, shared.s
  // appears with only INSERT granted, closed_t is absent, and tables outside public are named
  // schema.table.
  EXPECT_EQ(runOnPostgres(connection.get(), postgresCatalogQuery("TAB", database)).rows,
            (Rows{{"open_t", "TABLE"}, {"open_v", "VIEW"}, {"partial_t", "TABLE"},
                  {"shared.s", "TABLE"}}));
  const Result columns = runOnPostgres(
      connection.get(), "SELECT \"TABLE_NAME\", \"COLUMN_NAME\", \"ORDINAL_POSITION\" FROM " +
                            fromCatalog(postgresCatalogQuery("ODBCCOL", database), "ODBCCOL"));
  // partial_t lists only its granted column a, not secret, while shared.s lists both columns under
  // its table-wide INSERT.
  EXPECT_EQ(columns.rows, (Rows{{"open_t", "a", "1"},
                                {"open_t", "b", "2"},
                                {"open_v", "a", "1"},
                                {"partial_t", "a", "1"},
                                {"shared.s", "a", "1"},
                                {"shared.s", "b", "2"}}));

  // The superuser sees every table, but never PostgreSQL's own.
  Connection superuser = connect();
  // The superuser's REC lists all six objects sorted by name, including closed_t and hidden.h.
  EXPECT_EQ(runOnPostgres(superuser.get(), postgresCatalogQuery("REC", database)).rows,
            (Rows{{"closed_t", "TABLE"},
                  {"hidden.h", "TABLE"},
                  {"open_t", "TABLE"},
                  {"open_v", "VIEW"},
                  {"partial_t", "TABLE"},
                  {"shared.s", "TABLE"}}));
}

TEST_F(PostgresCatalogTest, ColumnsKeepTheirOrderUnderTheClientsOrdering) {
  // Names in the reverse of their order, a dropped column among them, and
  // more than a sort does by insertion.
  std::string wide = "CREATE TABLE wide (";
  // Columns run from c140 down to c101, so names sort opposite to positions; c140 is position 1.
  for (int i = 40; i >= 1; --i)
    wide += "c" + std::to_string(100 + i) + " INTEGER" + (i > 1 ? ", " : ");");
  // Dropping c130 leaves 39 columns with a gap in PostgreSQL's own attribute numbers.
  admin(wide + "ALTER TABLE wide DROP COLUMN c130; CREATE TABLE narrow (z INTEGER, a INTEGER);",
        database);
  Connection connection = connect();
  const std::string from = fromCatalog(postgresCatalogQuery("ODBCVAR", database), "ODBCVAR");
  for (const char *where : {"", " WHERE \"TABLE_NAME\" = 'wide'"}) {
    SCOPED_TRACE(where);
    const Result got = runOnPostgres(
        connection.get(), "SELECT \"TABLE_NAME\", \"COLUMN_NAME\", \"ORDINAL_POSITION\" FROM " +
                              from + where +
                              " ORDER BY \"TABLE_QUALIFIER\", \"TABLE_OWNER\", \"TABLE_NAME\"");
    Rows expected;
    // narrow sorts before wide, so its rows come first when no filter applies.
    if (*where == '\0')
      expected = {{"narrow", "z", "1"}, {"narrow", "a", "2"}};
    // Ordinals count only the remaining columns: c140 to c131 are 1 to 10, c130 is skipped, c129
    // is 11 and c101 is 39.
    for (int i = 40, ordinal = 1; i >= 1; --i)
      if (i != 30)
        expected.push_back({"wide", "c" + std::to_string(100 + i), std::to_string(ordinal++)});
    EXPECT_EQ(got.rows, expected);
  }
}

TEST_F(PostgresCatalogTest, ResultsAndCatalogsDescribeEveryTypeAlike) {
  // The expected rows include clamping and negative scales, e.g. VARCHAR(300) gives precision 255
  // while VARCHAR(254) keeps 254, and NUMERIC(5,-2) gives precision 7 with scale 0.
  const struct {
    const char *declared;
    TypeKind kind;
    int sqlType;
    int precision;
    int scale;
  } cases[] = {
      {"SMALLINT", TypeKind::SmallInt, 5, 5, 0},
      {"INTEGER", TypeKind::Integer, 4, 10, 0},
      {"BIGINT", TypeKind::BigInt, 2, 19, 0},
      {"OID", TypeKind::BigInt, 2, 19, 0},
      {"NUMERIC", TypeKind::Numeric, 2, 127, 0},
      {"NUMERIC(8,2)", TypeKind::Numeric, 2, 8, 2},
      {"DECIMAL(12)", TypeKind::Numeric, 2, 12, 0},
      {"NUMERIC(5,-2)", TypeKind::Numeric, 2, 7, 0},
      {"NUMERIC(3,5)", TypeKind::Numeric, 2, 5, 5},
      {"NUMERIC(2,-3)", TypeKind::Numeric, 2, 5, 0},
      {"NUMERIC(1000,1000)", TypeKind::Numeric, 2, 1000, 1000},
      {"REAL", TypeKind::Real, 7, 7, 0},
      {"DOUBLE PRECISION", TypeKind::Double, 8, 15, 0},
      {"TEXT", TypeKind::VarChar, 12, 255, 0},
      {"VARCHAR", TypeKind::VarChar, 12, 255, 0},
      {"VARCHAR(20)", TypeKind::VarChar, 12, 20, 0},
      {"VARCHAR(254)", TypeKind::VarChar, 12, 254, 0},
      {"VARCHAR(300)", TypeKind::VarChar, 12, 255, 0},
      {"NAME", TypeKind::VarChar, 12, 63, 0},
      {"CHAR(3)", TypeKind::Char, 1, 3, 0},
      {"CHAR", TypeKind::Char, 1, 1, 0},
      {"CHAR(255)", TypeKind::Char, 1, 255, 0},
      {"BPCHAR", TypeKind::Char, 1, 255, 0},
      {"\"char\"", TypeKind::Char, 1, 1, 0},
      {"DATE", TypeKind::Date, 9, 10, 0},
      {"TIME", TypeKind::Time, 10, 8, 0},
      {"TIMESTAMP", TypeKind::Timestamp, 12, 26, 0},
      {"TIMESTAMP(0)", TypeKind::Timestamp, 12, 19, 0},
      {"TIMESTAMP(3)", TypeKind::Timestamp, 12, 23, 0},
      {"TIMESTAMPTZ", TypeKind::Timestamp, 12, 32, 0},
      {"TIMESTAMPTZ(2)", TypeKind::Timestamp, 12, 28, 0},
      {"TIMESTAMPTZ(0)", TypeKind::Timestamp, 12, 25, 0},
      {"TIME(3)", TypeKind::Time, 10, 8, 0},
      {"BOOLEAN", TypeKind::Boolean, -7, 1, 0},
      {"BYTEA", TypeKind::Blob, 12, 255, 0},
      {"UUID", TypeKind::VarChar, 12, 36, 0},
      {"JSON", TypeKind::VarChar, 12, 255, 0},
      {"JSONB", TypeKind::VarChar, 12, 255, 0},
      {"INTERVAL", TypeKind::VarChar, 12, 255, 0},
      {"INTEGER[]", TypeKind::VarChar, 12, 255, 0},
      {"short_text", TypeKind::VarChar, 12, 10, 0}, // a domain over VARCHAR(10)
      {"money_amount", TypeKind::Numeric, 2, 6, 2}, // a domain over NUMERIC(6,2)
  };
  // The domains are created before the table whose columns use them.
  std::string create = "CREATE DOMAIN short_text AS VARCHAR(10);"
                       "CREATE DOMAIN money_amount AS NUMERIC(6,2) CHECK (VALUE >= 0);"
                       "CREATE TABLE types (";
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string column = "c" + std::to_string(i + 1);
    // Columns are named c1, c2 and so on in the order of cases, so result field i and catalog row
    // i describe case i.
    create += (i ? ", " : "") + column + " " + cases[i].declared;
    select += (i ? ", " : "") + column;
  }
  // One row of all-NULL defaults gives the SELECT a result whose fields carry each column's type.
  admin(create + "); INSERT INTO types DEFAULT VALUES;", database);
  Connection connection = connect();

  const Result values = runOnPostgres(connection.get(), select + " FROM types");
  const Result catalog = runOnPostgres(
      connection.get(), "SELECT \"DATA_TYPE\", \"TYPE_NAME\", \"PRECISION\", \"LENGTH\", "
                        "\"SCALE\", \"RADIX\" FROM " +
                            fromCatalog(postgresCatalogQuery("ODBCCOL", database), "ODBCCOL"));
  ASSERT_EQ(values.types.size(), std::size(cases));
  // The catalog query has no ORDER BY, so its rows must already come in column order to line up by
  // index.
  ASSERT_EQ(catalog.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].declared);
    const ColumnType &type = values.types[i];
    EXPECT_EQ(type.kind, cases[i].kind);
    EXPECT_EQ(type.sqlType, cases[i].sqlType);
    EXPECT_EQ(type.precision, cases[i].precision);
    EXPECT_EQ(type.scale, cases[i].scale);
    // The catalog row must repeat the result's own description; a radix of 0 appears as NULL.
    EXPECT_EQ(catalog.rows[i],
              (std::vector<std::string>{std::to_string(type.sqlType), type.typeName,
                                        std::to_string(type.precision),
                                        std::to_string(type.length), std::to_string(type.scale),
                                        type.radix ? std::to_string(type.radix) : "NULL"}));
  }
}

TEST_F(PostgresCatalogTest, TheQualifierIsTheNameGivenWhateverItHolds) {
  Connection connection = connect();
  admin("CREATE TABLE t (a INTEGER)", database);
  // Names with a quote, a backslash, and both must come back unchanged as the qualifier.
  for (const char *name : {"Db1", "it's", "back\\slash", "both\\'"}) {
    const Result got = runOnPostgres(connection.get(), postgresCatalogQuery("ODBCCOL", name));
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_EQ(got.rows[0][0], name);
  }
}

TEST(PostgresCatalog, OnlyTheFourCatalogsHaveQueries) {
  // Names outside the four catalogs, including a lowercase tab, give an empty query, while catalog
  // column names match in any case.
  EXPECT_EQ(postgresCatalogQuery("TABLES", "db1"), "");
  EXPECT_EQ(postgresCatalogQuery("tab", "db1"), "");
  for (const char *word : {"TABLE", "table", "RecName", "type", "TABLE_NAME", "ORDINAL_POSITION"})
    EXPECT_TRUE(isPostgresCatalogColumn(word)) << word;
  for (const char *word : {"TABLES", "NAME", "id", ""})
    EXPECT_FALSE(isPostgresCatalogColumn(word)) << word;
}

} // namespace
} // namespace kelserver
