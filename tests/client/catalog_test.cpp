// Catalog queries: the exact command texts sent for both record modes.
#include "client_fixture.h"
#include "messages.h"

namespace {

using namespace kel::test;
using namespace keldbc;

// The naming and ordering tail that every table-list command ends with; test TablesOfBothCatalogs
// checks its length of 177.
const std::string kFormat =
    "FORMAT COL 1 NAME 'TABLE_QUALIFIER' FORMAT COL 2 NAME 'TABLE_OWNER' FORMAT COL 3 NAME "
    "'TABLE_NAME' FORMAT COL 4 NAME 'TABLE_TYPE' FORMAT COL 5 NAME 'REMARKS' ORDER BY 4, 1, 2, 3";
const std::string kSelect =
    "SELECT TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, TYPE_NAME, "
    "PRECISION, LENGTH, SCALE, RADIX, NULLABLE, REMARKS ";
const std::string kOrder = "ORDER BY TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME";

class CatalogTest : public ClientTest {
protected:
  // The command that the call sent with DBC_EXEC_DIRECT.
  std::string sentCommand(std::int32_t recordMode, const std::function<std::int32_t(KelDBC_Handle)> &call,
                          const char *database = "DB1") {
    peer.serve(acceptLogin() + Script{receive(), done(1)});
    KelDBC_Handle h = KelDBC_Connect(peer.server().c_str(), recordMode, database, "loc", "u", "", 0);
    EXPECT_EQ(call(h), 1);
    KelDBC_Disconnect(h);
    peer.finish();
    const ReceivedRequest r = peer.request(peer.requestCount() - 1);
    EXPECT_EQ(r.opcode, DBC_EXEC_DIRECT);
    EXPECT_EQ(r.value(), 6);
    return r.text(textRequest::kText);
  }
};

TEST_F(CatalogTest, TablesOfBothCatalogs) {
  const auto tables = [](KelDBC_Handle h) { return KelDBC_SelTables(h, 6); };
  // Record mode 0 lists tables from $TAB by its TABLE column; mode 5 lists them from $REC by
  // RECNAME.
  EXPECT_EQ(sentCommand(0, tables), "SELECT 'DB1', '', TABLE, 'TABLE', '' FROM DB1.$TAB " + kFormat);
  EXPECT_EQ(sentCommand(5, tables), "SELECT 'DB1', '', RECNAME, 'TABLE', '' FROM DB1.$REC " + kFormat);
  EXPECT_EQ(kFormat.size(), 177u);
}

TEST_F(CatalogTest, ColumnsOfBothCatalogs) {
  const auto columns = [](KelDBC_Handle h) { return KelDBC_SelColumns(h, 6, "T1"); };
  const std::string fromCol = sentCommand(0, columns);
  EXPECT_EQ(fromCol, kSelect + "FROM DB1.$ODBCCOL WHERE TABLE_NAME EQ 'T1' " + kOrder);
  EXPECT_EQ(fromCol.size(), 227u);
  // Record mode 1 reads columns from $ODBCVAR instead of $ODBCCOL.
  EXPECT_EQ(sentCommand(1, columns), kSelect + "FROM DB1.$ODBCVAR WHERE TABLE_NAME EQ 'T1' " + kOrder);
}

TEST_F(CatalogTest, DatabaseNameIsTheKept32Characters) {
  const std::string forty(40, 'D'), kept(32, 'D');
  // A 40-character database name is cut to its first 32 characters, both in the quoted qualifier
  // and in the catalog path.
  EXPECT_EQ(sentCommand(0, [](KelDBC_Handle h) { return KelDBC_SelTables(h, 6); }, forty.c_str()),
            "SELECT '" + kept + "', '', TABLE, 'TABLE', '' FROM " + kept + ".$TAB " + kFormat);
}

TEST_F(CatalogTest, TableNameIsInsertedUnchanged) {
  // The apostrophe is not doubled or escaped: the table name goes into the quotes exactly as
  // given.
  EXPECT_EQ(sentCommand(0, [](KelDBC_Handle h) { return KelDBC_SelColumns(h, 6, "O'Brien"); }),
            kSelect + "FROM DB1.$ODBCCOL WHERE TABLE_NAME EQ 'O'Brien' " + kOrder);
}

// 222 + 3 characters of database name: a table name of 3855 makes 4080.
TEST_F(CatalogTest, ColumnCommandLengthLimits) {
  struct Case { std::size_t tableLength; bool sent; };
  // 3855 is the longest table name that is sent; every case from 3856 on is refused before
  // sending.
  for (const Case &k : {Case{3855, true}, Case{3856, false}, Case{3870, false}, Case{3871, false},
                        Case{10000, false}}) {
    const std::string table(k.tableLength, 't');
    KelDBC_Handle h = connectWith({receive(), done(1)}, 0);
    EXPECT_EQ(KelDBC_SelColumns(h, 6, table.c_str()), k.sent ? 1 : 0) << k.tableLength;
    if (!k.sent) {
      EXPECT_EQ(drainErrors(), (std::vector<Error>{{"37000", "The command text is too long", 0}}));
      EXPECT_EQ(KelDBC_RowCount(h, 1), 1);
    }
    // A sent command makes a request of 4096 bytes, 16 more than its 4080 characters. A refused
    // one sends nothing, so the last request seen is still an earlier 12-byte one.
    EXPECT_EQ(peer.request(peer.requestCount() - 1).length, k.sent ? 4096 : 12) << k.tableLength;
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(CatalogTest, MissingTableNameOrHandleIsRefused) {
  KelDBC_Handle h = connectWith({receive(), done(1)});
  // A null pointer and an empty string are both refused as a missing table name.
  for (const char *table : {static_cast<const char *>(nullptr), ""}) {
    EXPECT_EQ(KelDBC_SelColumns(h, 6, table), 0);
    EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1090", "Invalid table name", 0}}));
  }
  // A null handle is reported as an invalid connection, and that check comes before the table-name
  // check.
  EXPECT_EQ(KelDBC_SelTables(nullptr, 6), 0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1000", "Invalid connection id", 0}}));
  EXPECT_EQ(KelDBC_SelColumns(nullptr, 6, nullptr), 0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1000", "Invalid connection id", 0}}));
}

} // namespace
