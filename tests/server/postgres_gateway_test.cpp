// kelserver --postgres over the raw protocol, against the fixture's real
// PostgreSQL: logins passed through and refused, placeholders and bound
// texts, every mapped type on the wire, cursors, descriptions and errors.
#include "postgres_gateway.h"

#include "layouts.h"
#include "messages.h"
#include "sql_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelserver::test {
namespace {

using namespace keldbc;

// Stops the test with the gateway's reason when the role, the database or the server could not be
// set up.
#define REQUIRE_GATEWAY(gateway) \
  ASSERT_TRUE((gateway).problem().empty()) << (gateway).problem()

// Big-endian: 42 gives {0x00, 0x2A}.
std::vector<std::uint8_t> be16(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
// Big-endian: -7 cast to uint32 is 0xFFFFFFF9 and gives {FF, FF, FF, F9}.
std::vector<std::uint8_t> be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
// Three big-endian 16-bit fields, as dates and times travel. For example, 2024, 2, 29 gives {07,
// E8, 00, 02, 00, 1D}.
std::vector<std::uint8_t> fields(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  std::vector<std::uint8_t> out = be16(a), second = be16(b), third = be16(c);
  out.insert(out.end(), second.begin(), second.end());
  out.insert(out.end(), third.begin(), third.end());
  return out;
}
// The IEEE bits are taken through memcpy and sent big-endian; 1.5f gives 3F C0 00 00.
std::vector<std::uint8_t> realBytes(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return be32(bits);
}
// The high word comes first, so 2.25 (0x4002000000000000) gives 40 02 00 00 00 00 00 00.
std::vector<std::uint8_t> doubleBytes(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::vector<std::uint8_t> out = be32(static_cast<std::uint32_t>(bits >> 32)),
                            low = be32(static_cast<std::uint32_t>(bits));
  out.insert(out.end(), low.begin(), low.end());
  return out;
}
// The terminator is part of what is expected, so a comparison also checks where the text ends.
std::vector<std::uint8_t> textBytes(const std::string &text) {
  std::vector<std::uint8_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// The value's leading bytes, as many as expected has.
std::vector<std::uint8_t> head(const Value &value, std::size_t size) {
  // Clipped to the value's length: a shorter value gives a shorter vector, and the comparison then
  // fails without reading past the value.
  return std::vector<std::uint8_t>(value.bytes.begin(),
                                   value.bytes.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(size, value.bytes.size())));
}

TEST(PostgresGateway, LoginsPassThroughAsRolesAndDatabases) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  struct Case {
    const char *what;
    std::string user, password, database;
    bool createFlag;
    const char *sqlState; // empty: accepted
  };
  const std::string role = gateway.role(), password = Gateway::kRolePassword,
                    database = gateway.database();
  // A missing database answers 08004 only when the password is right; with a wrong one the reply
  // is 28000. The create flag and a connection string in place of a database name are both refused
  // as 08004.
  const Case cases[] = {
      {"the role's own password", role, password, database, false, ""},
      {"a wrong password", role, "wrong", database, false, "28000"},
      {"an unknown role", "kel_gw_nobody", password, database, false, "28000"},
      {"an empty password", role, "", database, false, "28000"},
      {"a missing database", role, password, "kel_gw_nowhere", false, "08004"},
      {"a missing database, wrong password", role, "wrong", "kel_gw_nowhere", false, "28000"},
      {"the create flag", role, password, "kel_gw_new", true, "08004"},
      {"a connection string as the database", role, password,
       "host=/nonexistent dbname=" + database, false, "08004"},
  };
  // Holds the first 28000 message, which every later 28000 refusal must repeat word for word.
  std::string refusedCredentials;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client;
    const RawExchange exchange =
        gateway.logIn(client, c.user, c.password, c.database, c.createFlag);
    ASSERT_TRUE(exchange.complete);
    // An empty sqlState marks an accepted login. A query then shows that the session runs as the
    // role in the test's database.
    if (*c.sqlState == '\0') {
      EXPECT_EQ(exchange.done.value, 1);
      EXPECT_TRUE(exchange.errors.empty());
      std::vector<Row> rows;
      std::string error;
      ASSERT_TRUE(query(client, "SELECT current_user, current_database()", {}, &rows, &error))
          << error;
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][0].text(), role);
      EXPECT_EQ(rows[0][1].text(), database);
      continue;
    }
    ASSERT_EQ(exchange.errors.size(), 1u);
    EXPECT_EQ(exchange.errors[0].sqlState(), c.sqlState);
    // A refused login must also leave the connection closed by the server.
    EXPECT_NE(exchange.done.value, 1);
    EXPECT_TRUE(client.closedByServer());
    if (std::string(c.sqlState) == "28000") {
      // Nothing tells a wrong password from an unknown role.
      if (refusedCredentials.empty())
        refusedCredentials = exchange.errors[0].text();
      EXPECT_EQ(exchange.errors[0].text(), refusedCredentials);
    }
    if (c.createFlag) {
      EXPECT_NE(exchange.errors[0].text().find("operator"), std::string::npos)
          << exchange.errors[0].text();
    }
  }
}

TEST(PostgresGateway, AServerThatChecksNoPasswordLetsNobodyIn) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  // Trust for this database and role alone, ahead of the cluster's rules;
  // the rules are kept in a table of the test's database meanwhile.
  const std::string hba = kel::test::sqlLiteral(gateway.cluster().dir + "/data/pg_hba.conf");
  const std::string trust = kel::test::sqlLiteral("host " + gateway.database() + " " +
                                                   gateway.role() + " 127.0.0.1/32 trust");
  // Whole lines, tabs and all.
  const std::string kOneColumn = " WITH (DELIMITER E'\\x01')";
  std::string error;
  // A server-side COPY as superuser reads pg_hba.conf into hba. The file is then rewritten with
  // the trust line first, and pg_reload_conf applies it.
  ASSERT_TRUE(gateway.admin("CREATE TABLE hba (n serial, line text);"
                            "COPY hba (line) FROM " + hba + kOneColumn + ";"
                            "COPY (SELECT " + trust + " UNION ALL (SELECT line FROM hba ORDER BY n)) TO " +
                                hba + kOneColumn + ";"
                            "SELECT pg_reload_conf()",
                            &error))
      << error;
  RawClient client;
  // With trust in force, PostgreSQL would take any password. This one shows that the gateway still
  // refuses it.
  const RawExchange exchange =
      gateway.logIn(client, gateway.role(), "any password at all", gateway.database());
  // The rules go back before anything can fail.
  ASSERT_TRUE(gateway.admin("COPY (SELECT line FROM hba ORDER BY n) TO " + hba + kOneColumn +
                                "; SELECT pg_reload_conf()",
                            &error))
      << error;
  ASSERT_TRUE(exchange.complete);
  ASSERT_EQ(exchange.errors.size(), 1u);
  // The gateway refuses with the same code as a wrong password.
  EXPECT_EQ(exchange.errors[0].sqlState(), "28000");
}

TEST(PostgresGateway, BoundTextsAreParametersAndQuotedPlaceholdersStayText) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  ASSERT_TRUE(gateway.admin("CREATE TABLE notes (id integer PRIMARY KEY, body text);"
                            "ALTER TABLE notes OWNER TO " + gateway.role()));
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  // Quotes, a bare ?, a $1, a semicolon and a comment marker, all meant to reach the table as
  // plain data.
  const std::string hostile = "it's a ? and $1; DROP TABLE notes; --";
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(query(client, "INSERT INTO notes (id, body) VALUES (?, ?)", {"1", hostile}, &rows,
                    &error))
      << error;
  struct Case {
    const char *sql;
    std::vector<std::string> texts;
    std::vector<std::string> expected; // the row's texts
  };
  // ? inside string literals, dollar quotes, E-strings, quoted identifiers and comments stays
  // text. Only bare ? take texts. Numbered ?2 and ?1 choose texts by position, so {"a", "b"} gives
  // "b" || "a" = "ba". The last case finds the stored hostile body through a bound text, giving a
  // count of 1.
  const Case cases[] = {
      {"SELECT body, '?', 'a''?' FROM notes WHERE id = ?", {"1"}, {hostile, "?", "a'?"}},
      {"SELECT $$ ? $$, $q$?'$q$, E'\\'?', ? /* ? */ -- ?\n", {"x"}, {" ? ", "?'", "'?", "x"}},
      {"SELECT \"?column?\" FROM (SELECT ?::text AS \"?column?\") AS s", {"q"}, {"q"}},
      {"SELECT ?2::text || ?1::text", {"a", "b"}, {"ba"}},
      {"SELECT count(*) FROM notes WHERE body EQ ?", {hostile}, {"1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    ASSERT_TRUE(query(client, c.sql, c.texts, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> texts;
    for (const Value &value : rows[0])
      texts.push_back(value.text());
    EXPECT_EQ(texts, c.expected);
  }
  // Two placeholders with one text fail with 07001 before any row comes.
  EXPECT_FALSE(query(client, "SELECT ?, ?", {"only one"}, &rows, &error));
  EXPECT_EQ(error.substr(0, 5), "07001");
}

TEST(PostgresGateway, EveryMappedTypeReachesTheWireInItsForm) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  struct Case {
    const char *expression;
    std::int8_t described; // the column description's type
    std::int8_t sent;      // the value's own type code
    std::vector<std::uint8_t> wire;
  };
  using namespace sqltype;
  // Where described and sent differ, the value leaves its column's form: NaN numeric, infinite,
  // five-digit-year and BC dates travel as text, and booleans are described as bit but sent as
  // tinyint. A bigint is described as numeric and sent as its digits. timestamptz is rendered in
  // UTC, so +02 13:45 becomes 11:45+00. bytea becomes upper-case hex.
  const Case cases[] = {
      {"42::smallint", kSmallInt, kSmallInt, be16(42)},
      {"-7::integer", kInteger, kInteger, be32(static_cast<std::uint32_t>(-7))},
      {"9000000000::bigint", kNumeric, kNumeric, textBytes("9000000000")},
      {"12.5::numeric(8,2)", kNumeric, kNumeric, textBytes("12.50")},
      {"'NaN'::numeric", kNumeric, kVarChar, textBytes("NaN")},
      {"1.5::real", kReal, kReal, realBytes(1.5f)},
      {"2.25::double precision", kDouble, kDouble, doubleBytes(2.25)},
      {"'abc'::text", kVarChar, kVarChar, textBytes("abc")},
      {"'ab'::varchar(5)", kVarChar, kVarChar, textBytes("ab")},
      {"'ab'::char(3)", kChar, kChar, textBytes("ab ")},
      {"'2024-02-29'::date", kDate, kDate, fields(2024, 2, 29)},
      {"'infinity'::date", kDate, kVarChar, textBytes("infinity")},
      {"'10000-01-01'::date", kDate, kVarChar, textBytes("10000-01-01")},
      {"'0044-03-15 BC'::date", kDate, kVarChar, textBytes("0044-03-15 BC")},
      {"'13:45:07'::time", kTime, kTime, fields(13, 45, 7)},
      {"'2024-02-29 13:45:07'::timestamp(0)", kVarChar, kVarChar,
       textBytes("2024-02-29 13:45:07")},
      {"'2024-02-29 13:45:07+02'::timestamptz(0)", kVarChar, kVarChar,
       textBytes("2024-02-29 11:45:07+00")},
      {"true", kBit, kTinyInt, {1}},
      {"false", kBit, kTinyInt, {0}},
      {"'\\x00ff41'::bytea", kVarChar, kVarChar, textBytes("00FF41")},
      {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", kVarChar, kVarChar,
       textBytes("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
      {"'{\"a\": 1}'::json", kVarChar, kVarChar, textBytes("{\"a\": 1}")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    // A new statement for each case, deleted at the end, so no cursor carries over.
    const std::int32_t id = createStatement(client);
    ASSERT_TRUE(execDirect(client, id, std::string("SELECT ") + c.expression + " AS v"));
    const RawExchange column = client.call(DBC_GET_COL_ATTR, numbersBody({id, 1}));
    ASSERT_TRUE(column.complete);
    // Each offset is checked against the message length before it is read.
    ASSERT_GT(column.done.message.size(), columnReply::kType);
    EXPECT_EQ(static_cast<std::int8_t>(column.done.message[columnReply::kType]), c.described);
    ASSERT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({id})).done.value, 1);
    const RawExchange value = client.call(DBC_GET_VALUE, numbersBody({id, 1, 1}));
    ASSERT_TRUE(value.complete);
    EXPECT_EQ(value.done.value, 1);
    ASSERT_GT(value.done.message.size(), valueReply::kData);
    EXPECT_EQ(static_cast<std::int8_t>(value.done.message[valueReply::kType]), c.sent);
    Value got;
    got.bytes.assign(value.done.message.begin() + valueReply::kData, value.done.message.end());
    // Only as many leading bytes as the case expects are compared. For texts these include the
    // terminator.
    EXPECT_EQ(head(got, c.wire.size()), c.wire);
    client.call(DBC_DELETE_STM, numbersBody({id}));
  }
  // A NULL carries its column's type code.
  std::vector<Row> rows;
  std::string error;
  // The value is absent, yet its type code is still the column's.
  ASSERT_TRUE(query(client, "SELECT NULL::integer", {}, &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0][0].present);
  EXPECT_EQ(rows[0][0].sqlType, kInteger);
}

TEST(PostgresGateway, CursorsCountRowsAndDescribeTableColumns) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  ASSERT_TRUE(gateway.admin("CREATE TABLE items (id integer PRIMARY KEY, name varchar(20) NOT "
                            "NULL, note text);"
                            "INSERT INTO items SELECT g, 'n' || g, NULL FROM generate_series(1, "
                            "2500) AS g;"
                            "ALTER TABLE items OWNER TO " + gateway.role()));
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  const std::int32_t reader = createStatement(client), writer = createStatement(client);
  ASSERT_TRUE(execDirect(client, reader, "SELECT id, name, note, id * 2 FROM items ORDER BY id"));
  // Before any row is read the count is -1, because it is not yet known.
  EXPECT_EQ(client.call(DBC_ROW_COUNT, numbersBody({reader})).done.value, -1);
  struct Described {
    std::int32_t column;
    const char *name, *table;
    std::int8_t nullable, updatable;
  };
  // Name and table are two terminated texts. The primary key and the NOT NULL column are not
  // nullable. The computed fourth column gets the name COL4, no table, nullable code 2 and
  // updatable 0.
  for (const Described &d : {Described{1, "id", "items", 0, 1}, Described{2, "name", "items", 0, 1},
                             Described{3, "note", "items", 1, 1}, Described{4, "COL4", "", 2, 0}}) {
    SCOPED_TRACE(d.name);
    const RawExchange column = client.call(DBC_GET_COL_ATTR, numbersBody({reader, d.column}));
    ASSERT_TRUE(column.complete);
    EXPECT_EQ(column.done.textAt(columnReply::kTexts), d.name);
    // The table text starts after the name and its terminator; for "id" that is kTexts + 3.
    EXPECT_EQ(column.done.textAt(columnReply::kTexts + std::strlen(d.name) + 1), d.table);
    EXPECT_EQ(static_cast<std::int8_t>(column.done.message[columnReply::kCode1]), d.nullable);
    EXPECT_EQ(static_cast<std::int8_t>(column.done.message[columnReply::kCode2]), d.updatable);
  }
  // The reader's cursor stays open across batches while the same session
  // writes through another statement, each write committed at once.
  for (std::int32_t row = 1; row <= 2500; ++row) {
    // CURSOR_NEXT answers with the row's number, which counts on without a gap across the cursor's
    // batches.
    ASSERT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({reader})).done.value, row);
    if (row % 500 == 0) {
      const RawExchange value = client.call(DBC_GET_VALUE, numbersBody({reader, row, 1}));
      ASSERT_EQ(keldbc::loadBE32(value.done.message.data() + valueReply::kData),
                static_cast<std::uint32_t>(row));
      // Only the current row can be read; the row before it gives S1107.
      EXPECT_EQ(client.call(DBC_GET_VALUE, numbersBody({reader, row - 1, 1})).errors.at(0).sqlState(),
                "S1107");
      ASSERT_TRUE(execDirect(client, writer,
                             "UPDATE items SET note = 'seen' WHERE id = " + std::to_string(row)));
      EXPECT_EQ(client.call(DBC_ROW_COUNT, numbersBody({writer})).done.value, 1);
    }
  }
  // Past the last row, every call answers 0, and the row count is then the full 2500.
  EXPECT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({reader})).done.value, 0);
  EXPECT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({reader})).done.value, 0);
  EXPECT_EQ(client.call(DBC_ROW_COUNT, numbersBody({reader})).done.value, 2500);
  // Rows 500, 1000, 1500, 2000 and 2500 were updated. The count of 5 shows that each write was
  // visible to another session.
  EXPECT_EQ(gateway.adminValue("SELECT count(*) FROM items WHERE note = 'seen'"), "5");
  // Rows that no cursor can hold still come, and the write is made once.
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(query(client, "UPDATE items SET note = 'ret' WHERE id <= 3 RETURNING id", {}, &rows,
                    &error))
      << error;
  // Three rows come back, and the count of 3 shows that the UPDATE ran exactly once.
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(gateway.adminValue("SELECT count(*) FROM items WHERE note = 'ret'"), "3");
  // A closed or re-executed cursor leaves nothing open on the server.
  ASSERT_TRUE(execDirect(client, reader, "SELECT id FROM items"));
  EXPECT_EQ(client.call(DBC_CLOSE_CURSOR, numbersBody({reader})).done.value, 1);
  EXPECT_EQ(client.call(DBC_CURSOR_NEXT, numbersBody({reader})).errors.at(0).sqlState(), "24000");
  // (The one that reads pg_cursors is there itself.)
  ASSERT_TRUE(query(client, "SELECT string_agg(statement, ' | ') FROM pg_cursors", {}, &rows,
                    &error))
      << error;
  // No cursor whose statement names items may remain, neither the first reader's nor the closed
  // one's.
  EXPECT_EQ(rows.at(0).at(0).text().find("items"), std::string::npos) << rows.at(0).at(0).text();
}

TEST(PostgresGateway, PostgresErrorsKeepTheirCodeInTheMessage) {
  Gateway gateway;
  REQUIRE_GATEWAY(gateway);
  ASSERT_TRUE(gateway.admin("CREATE TABLE things (id integer PRIMARY KEY, name text NOT NULL);"
                            "INSERT INTO things VALUES (1, 'one');"
                            "ALTER TABLE things OWNER TO " + gateway.role()));
  RawClient client;
  ASSERT_TRUE(gateway.logIn(client));
  struct Case {
    const char *sql;
    const char *sqlState;
    const char *original; // PostgreSQL's own, in the message
  };
  // The first column is the mapped code, the third PostgreSQL's own. Several statements, an empty
  // text and COPY are refused as 37000 with no PostgreSQL code expected.
  const Case cases[] = {
      {"SELEC 1", "37000", "42601"},
      {"SELECT * FROM nowhere", "S0002", "42P01"},
      {"SELECT nothing FROM things", "S0022", "42703"},
      {"CREATE TABLE things (a int)", "S0001", "42P07"},
      {"INSERT INTO things VALUES (1, 'again')", "23000", "23505"},
      {"INSERT INTO things (id) VALUES (2)", "23000", "23502"},
      {"SELECT 1 / 0", "22012", "22012"},
      {"SELECT 'abc'::integer", "22018", "22P02"},
      {"SELECT 1; SELECT 2", "37000", nullptr},
      {"", "37000", nullptr},
      {"COPY things TO STDOUT", "37000", nullptr},
      {"COPY things FROM STDIN", "37000", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    std::vector<Row> rows;
    std::string error;
    EXPECT_FALSE(query(client, c.sql, {}, &rows, &error));
    // query reports the SQLSTATE first, so the first five characters are the mapped code.
    EXPECT_EQ(error.substr(0, 5), c.sqlState) << error;
    if (c.original) {
      // PostgreSQL's code must still appear in the text, after "SQLSTATE ".
      EXPECT_NE(error.find(std::string("SQLSTATE ") + c.original), std::string::npos) << error;
    }
  }
  // The session goes on after every error.
  std::vector<Row> rows;
  std::string error;
  // The same client still reads the table's one row.
  EXPECT_TRUE(query(client, "SELECT name FROM things", {}, &rows, &error)) << error;
  EXPECT_EQ(rows.size(), 1u);
}

} // namespace
} // namespace kelserver::test
