// SQLite values as value replies carry them.
#include "value_encoding.h"
#include "sqlite_engine.h"

#include "wire_values.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelserver {
namespace {

// The bytes of an encoded value in upper-case hex.
std::string hex(const EncodedValue &value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // Each byte is written as its high nibble, then its low nibble, over value.size bytes.
  for (std::size_t i = 0; i < value.size; ++i) {
    text += digits[value.bytes[i] >> 4];
    text += digits[value.bytes[i] & 15];
  }
  return text;
}

// Hex of a text and its terminator.
std::string textHex(const std::string &text) {
  EncodedValue value;
  // The size counts one byte past the text, so the expected form includes the terminator.
  value.size = text.size() + 1;
  std::copy(text.begin(), text.end(), value.bytes);
  return hex(value);
}

class ValueEncoding : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
  void TearDown() override { sqlite3_close(db); }

  // Encodes the value of an SQL expression for a column declared so.
  EncodedValue encode(const char *declared, const std::string &expression) {
    // Runs "SELECT expression" and encodes the first column of the first row under the column type
    // read from declared.
    sqlite3_stmt *statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, ("SELECT " + expression).c_str(), -1, &statement, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const EncodedValue value = encodeValue(columnTypeOf(declared), sqliteCell(sqlite3_column_value(statement, 0)));
    sqlite3_finalize(statement);
    return value;
  }

  sqlite3 *db = nullptr;
};

TEST_F(ValueEncoding, PresentValuesTakeTheirColumnsFormOrTheirOwn) {
  const struct {
    const char *declared;
    const char *expression;
    int sqlType;
    std::string bytes;
  } cases[] = {
      {"INTEGER", "7", 4, "00000007"},
      {"INTEGER", "5000000000", 2, textHex("5000000000")},
      {"SMALLINT", "70000", 4, "00011170"},
      {"BOOLEAN", "5", -6, "01"},
      {"BOOLEAN", "0", -6, "00"},
      // A declared scale holds for integers as for reals.
      {"NUMERIC(8,2)", "0", 2, textHex("0.00")},
      {"DECIMAL(9,2)", "-7", 3, textHex("-7.00")},
      {"DECIMAL(10,3)", "12", 3, textHex("12.000")},
      {"NUMERIC(8,2)", "0.0", 2, textHex("0.00")},
      {"NUMERIC(5,0)", "12", 2, textHex("12")},
      {"DATE", "'soon'", 12, textHex("soon")},
      {"TIME", "'2024-02-29 13:45:07.250'", 10, "000D002D0007"},
      {"TIMESTAMP", "'2024-02-29 13:45:07'", 12, textHex("2024-02-29 13:45:07")},
      {"BLOB", "x'01AB'", 12, textHex("01AB")},
      {"", "2.5", 8, "4004000000000000"},
      {"", "'x'", 12, textHex("x")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.declared) + " " + c.expression);
    const EncodedValue value = encode(c.declared, c.expression);
    EXPECT_TRUE(value.present);
    EXPECT_EQ(value.sqlType, c.sqlType);
    EXPECT_EQ(hex(value), c.bytes);
  }
  // The values whose wire form the client's tests decode.
  for (const kel::wire::WireValue &v : kel::wire::wireValues()) {
    SCOPED_TRACE(std::string(v.declared) + " " + v.expression);
    const EncodedValue value = encode(v.declared, v.expression);
    EXPECT_TRUE(value.present);
    EXPECT_EQ(value.sqlType, v.sqlType);
    EXPECT_EQ(std::vector<std::uint8_t>(value.bytes, value.bytes + value.size), v.wire);
  }
}

TEST_F(ValueEncoding, TextsAreCutTo255Characters) {
  // 300 characters are cut to 255 plus a terminator: size 256, the last 'v' at byte 254 and zero
  // at 255.
  const EncodedValue value = encode("VARCHAR", "printf('%.300c', 'v')");
  EXPECT_EQ(value.size, 256u);
  EXPECT_EQ(value.bytes[254], 'v');
  EXPECT_EQ(value.bytes[255], 0);
}

// A cut value says so; a value that fits whole does not.
TEST_F(ValueEncoding, CutValuesAreMarkedTruncated) {
  const struct {
    const char *declared;
    const char *expression;
    bool truncated;
  } cases[] = {
      {"VARCHAR", "printf('%.256c', 'v')", true},  {"VARCHAR", "printf('%.255c', 'v')", false},
      {"CHAR(3)", "printf('%.300c', 'v')", true},  {"", "printf('%.300c', 'v')", true},
      {"DATE", "printf('%.300c', 'v')", true},     {"BLOB", "zeroblob(128)", true},
      {"BLOB", "zeroblob(127)", false},            {"INTEGER", "5000000000", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(encode(c.declared, c.expression).truncated, c.truncated)
        << c.declared << " " << c.expression;
}

TEST_F(ValueEncoding, NullIsAbsentWithItsColumnsValueType) {
  const struct {
    const char *declared;
    int sqlType;
  } cases[] = {{"INTEGER", 4}, {"BOOLEAN", -6}, {"TIMESTAMP", 12}, {"DATE", 9}, {"", 12}};
  // A NULL keeps its column's type, e.g. DATE gives 9, while a present DATE value that is not a
  // date went out as text.
  for (const auto &c : cases) {
    const EncodedValue value = encode(c.declared, "NULL");
    EXPECT_FALSE(value.present) << c.declared;
    EXPECT_EQ(value.sqlType, c.sqlType) << c.declared;
  }
}

} // namespace
} // namespace kelserver
