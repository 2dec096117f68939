// Catalog functions. Tables and columns come from kelserver through
// keldbc's catalog queries and are reshaped into the result sets the ODBC
// reference defines; the rest are answered by the driver itself.

#include "entry.h"
#include "name_pattern.h"
#include "statement_run.h"
#include "text_forms.h"

using namespace kelodbc;

namespace {

const SQLULEN kNameSize = 128;

struct ColumnSpec {
  const char *name;
  SQLSMALLINT type;
};

std::vector<ColumnInfo> columnsOf(std::initializer_list<ColumnSpec> specs) {
  std::vector<ColumnInfo> columns;
  for (const ColumnSpec &spec : specs)
    columns.push_back(localColumn(spec.name, spec.type,
                                  spec.type == SQL_VARCHAR ? kNameSize : spec.type == SQL_INTEGER ? 10 : 5));
  return columns;
}

Value text(const std::string &s) { return textValue(s); }
Value number(int64_t n) { return integerValue(n); }
Value null() { return nullValue(); }

int64_t asNumber(const Value &v) {
  if (v.kind == Value::Kind::Integer)
    return v.integer;
  if (v.kind == Value::Kind::Real)
    return static_cast<int64_t>(v.real);
  if (v.kind == Value::Kind::Text) {
    Decimal d;
    int64_t n = 0;
    if (parseDecimal(v.bytes, d) && decimalToInt64(d, n))
      return n;
  }
  return 0;
}

std::string asText(const Value &v) {
  if (v.kind == Value::Kind::Text || v.kind == Value::Kind::Binary)
    return v.bytes;
  if (v.kind == Value::Kind::Integer)
    return std::to_string(v.integer);
  return std::string();
}

// A catalog argument: null stays "absent", as the ODBC reference tells
// apart from an empty text.
struct Arg {
  bool given = false;
  std::string value;
};

bool readArg(Stmt &s, SQLCHAR *text, SQLSMALLINT length, Arg &out) {
  out.given = text != nullptr;
  if (!out.given)
    return true;
  return inputText(s.diag, text, length, out.value);
}

bool metadataId(const Stmt &s) { return s.metadataId == SQL_TRUE; }

// Whether name passes a pattern argument (identifiers when
// SQL_ATTR_METADATA_ID is on).
bool passes(const Stmt &s, const Arg &arg, const std::string &name) {
  if (!arg.given)
    return true;
  if (metadataId(s))
    return sameName(arg.value, name);
  return matchesPattern(name, arg.value);
}

bool catalogPasses(const Stmt &s, const Arg &catalog) {
  // An empty catalog is taken as "any", as applications commonly mean it.
  if (!catalog.given || catalog.value.empty())
    return true;
  return metadataId(s) ? sameName(catalog.value, s.dbc->settings.database)
                       : matchesPattern(s.dbc->settings.database, catalog.value);
}

// Schemas: there are none, so only an absent, empty or all-matching
// schema argument finds anything.
bool schemaPasses(const Arg &schema) {
  return !schema.given || schema.value.empty() || schema.value == "%";
}

// The tables whose names pass pattern, in the server's order.
bool listTables(Stmt &s, const Arg &pattern, std::vector<std::string> &names) {
  applyStatementTimeouts(s);
  KelDBC_Handle link = s.dbc->link;
  if (callLibrary(s.diag, [&] { return KelDBC_SelTables(link, s.id); }) == 0)
    return false;
  std::vector<std::vector<Value>> rows;
  if (!readAllRows(s, rows))
    return false;
  for (const auto &row : rows) {
    if (row.size() < 3)
      continue;
    std::string name = asText(row[2]);
    if (passes(s, pattern, name))
      names.push_back(name);
  }
  return true;
}

bool tableTypeWanted(const Arg &types, const char *type) {
  if (!types.given || types.value.empty() || types.value == "%")
    return true;
  std::string list = types.value;
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    std::string cleaned;
    for (char c : item)
      if (c != '\'' && c != ' ')
        cleaned += c;
    if (sameName(cleaned, type))
      return true;
    if (comma == std::string::npos)
      break;
    at = comma + 1;
  }
  return false;
}

SQLRETURN tables(Stmt &s, const Arg &catalog, const Arg &schema, const Arg &table, const Arg &types) {
  auto columns = columnsOf({{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                            {"TABLE_NAME", SQL_VARCHAR}, {"TABLE_TYPE", SQL_VARCHAR},
                            {"REMARKS", SQL_VARCHAR}});
  std::vector<std::vector<Value>> rows;
  bool blankSchemaTable = (!schema.given || schema.value.empty()) && (!table.given || table.value.empty());
  bool blankCatalogTable = (!catalog.given || catalog.value.empty()) && (!table.given || table.value.empty());
  if (catalog.given && catalog.value == SQL_ALL_CATALOGS && blankSchemaTable) {
    // SQL names no catalogs (SQL_CATALOG_NAME is "N"): an empty list.
  } else if (schema.given && schema.value == SQL_ALL_SCHEMAS && blankCatalogTable) {
    // No schemas: an empty list.
  } else if (types.given && types.value == SQL_ALL_TABLE_TYPES && blankCatalogTable &&
             (!schema.given || schema.value.empty())) {
    rows.push_back({null(), null(), null(), text("TABLE"), null()});
  } else if (catalogPasses(s, catalog) && schemaPasses(schema) && tableTypeWanted(types, "TABLE")) {
    std::vector<std::string> names;
    if (!listTables(s, table, names))
      return SQL_ERROR;
    for (const std::string &name : names)
      rows.push_back({null(), null(), text(name), text("TABLE"), null()});
  }
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

std::string quoteForLiteral(const std::string &name) {
  std::string out;
  for (char c : name) {
    out += c;
    if (c == '\'')
      out += '\'';
  }
  return out;
}

SQLRETURN columnsOfTables(Stmt &s, const Arg &catalog, const Arg &schema, const Arg &table,
                          const Arg &column) {
  auto columns = columnsOf({{"TABLE_CAT", SQL_VARCHAR},        {"TABLE_SCHEM", SQL_VARCHAR},
                            {"TABLE_NAME", SQL_VARCHAR},       {"COLUMN_NAME", SQL_VARCHAR},
                            {"DATA_TYPE", SQL_SMALLINT},       {"TYPE_NAME", SQL_VARCHAR},
                            {"COLUMN_SIZE", SQL_INTEGER},      {"BUFFER_LENGTH", SQL_INTEGER},
                            {"DECIMAL_DIGITS", SQL_SMALLINT},  {"NUM_PREC_RADIX", SQL_SMALLINT},
                            {"NULLABLE", SQL_SMALLINT},        {"REMARKS", SQL_VARCHAR},
                            {"COLUMN_DEF", SQL_VARCHAR},       {"SQL_DATA_TYPE", SQL_SMALLINT},
                            {"SQL_DATETIME_SUB", SQL_SMALLINT}, {"CHAR_OCTET_LENGTH", SQL_INTEGER},
                            {"ORDINAL_POSITION", SQL_INTEGER}, {"IS_NULLABLE", SQL_VARCHAR}});
  columns[6].nullable = columns[4].nullable = columns[10].nullable = SQL_NO_NULLS;
  std::vector<std::vector<Value>> rows;
  if (catalogPasses(s, catalog) && schemaPasses(schema)) {
    std::vector<std::string> names;
    bool exact = table.given && (metadataId(s) || !hasWildcard(table.value));
    if (exact)
      names.push_back(metadataId(s) ? table.value : unescapePattern(table.value));
    else if (!listTables(s, table, names))
      return SQL_ERROR;
    bool v3 = odbc3(s.dbc);
    for (const std::string &name : names) {
      if (name.empty())
        continue;
      applyStatementTimeouts(s);
      KelDBC_Handle link = s.dbc->link;
      std::string quoted = quoteForLiteral(name);
      if (callLibrary(s.diag, [&] { return KelDBC_SelColumns(link, s.id, quoted.c_str()); }) == 0)
        return SQL_ERROR;
      std::vector<std::vector<Value>> found;
      if (!readAllRows(s, found))
        return SQL_ERROR;
      int64_t ordinal = 0;
      // Columns: qualifier, owner, table, column, data type, type name,
      // precision, length, scale, radix, nullable, remarks.
      for (const auto &row : found) {
        if (row.size() < 12)
          continue;
        ++ordinal;
        std::string columnName = asText(row[3]);
        if (!passes(s, column, columnName))
          continue;
        std::string tableName = asText(row[2]);
        int64_t nullable = asNumber(row[10]);
        ColumnInfo c = describeWireColumn(columnName.c_str(), tableName.c_str(), asText(row[5]).c_str(),
                                          static_cast<int32_t>(asNumber(row[4])),
                                          static_cast<int32_t>(asNumber(row[6])),
                                          static_cast<int32_t>(asNumber(row[8])),
                                          static_cast<int32_t>(nullable), 1);
        bool numeric = isNumericType(c.sqlType);
        SQLSMALLINT sub = datetimeSubcode(c.sqlType);
        rows.push_back({null(), null(), text(tableName), text(columnName),
                        number(typeForVersion(c.sqlType, v3)), text(c.typeName),
                        number(static_cast<int64_t>(c.size)), number(octetLength(c)),
                        numeric || sub == SQL_CODE_TIMESTAMP ? number(c.digits) : null(),
                        numeric ? number(10) : null(), number(c.nullable), null(), null(),
                        number(verboseType(c.sqlType)), sub != 0 ? number(sub) : null(),
                        isCharacterType(c.sqlType) || c.sqlType == SQL_VARBINARY
                            ? number(octetLength(c))
                            : null(),
                        number(ordinal), text(c.nullable == SQL_NO_NULLS ? "NO" : "YES")});
      }
    }
  }
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

struct TypeRow {
  const char *name;
  SQLSMALLINT type;
  int64_t size;
  const char *prefix;
  const char *suffix;
  const char *createParams;
  bool caseSensitive;
  SQLSMALLINT searchable;
  int unsignedAttribute; // -1: not a number (NULL)
  int maxScale;          // -1: NULL
};

// The types kelserver's SQLite declares, in order of DATA_TYPE.
const TypeRow kTypes[] = {
    {"BIT", SQL_BIT, 1, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 1, -1},
    {"TINYINT", SQL_TINYINT, 3, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 0, 0},
    {"BIGINT", SQL_BIGINT, 19, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 0, 0},
    {"BLOB", SQL_VARBINARY, 127, "X'", "'", nullptr, false, SQL_PRED_BASIC, -1, -1},
    {"CHAR", SQL_CHAR, 255, "'", "'", "length", true, SQL_SEARCHABLE, -1, -1},
    {"NUMERIC", SQL_NUMERIC, 15, nullptr, nullptr, "precision,scale", false, SQL_PRED_BASIC, 0, 15},
    {"DECIMAL", SQL_DECIMAL, 15, nullptr, nullptr, "precision,scale", false, SQL_PRED_BASIC, 0, 15},
    {"INTEGER", SQL_INTEGER, 10, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 0, 0},
    {"SMALLINT", SQL_SMALLINT, 5, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 0, 0},
    {"FLOAT", SQL_FLOAT, 15, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 0, -1},
    {"REAL", SQL_REAL, 7, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 0, -1},
    {"DOUBLE", SQL_DOUBLE, 15, nullptr, nullptr, nullptr, false, SQL_PRED_BASIC, 0, -1},
    {"VARCHAR", SQL_VARCHAR, 255, "'", "'", "max length", true, SQL_SEARCHABLE, -1, -1},
    {"DATE", SQL_TYPE_DATE, 10, "'", "'", nullptr, false, SQL_PRED_BASIC, -1, -1},
    {"TIME", SQL_TYPE_TIME, 8, "'", "'", nullptr, false, SQL_PRED_BASIC, -1, -1},
    {"TIMESTAMP", SQL_TYPE_TIMESTAMP, 23, "'", "'", nullptr, false, SQL_PRED_BASIC, -1, 3},
};

SQLRETURN typeInfo(Stmt &s, SQLSMALLINT wanted) {
  auto columns = columnsOf({{"TYPE_NAME", SQL_VARCHAR},       {"DATA_TYPE", SQL_SMALLINT},
                            {"COLUMN_SIZE", SQL_INTEGER},     {"LITERAL_PREFIX", SQL_VARCHAR},
                            {"LITERAL_SUFFIX", SQL_VARCHAR},  {"CREATE_PARAMS", SQL_VARCHAR},
                            {"NULLABLE", SQL_SMALLINT},       {"CASE_SENSITIVE", SQL_SMALLINT},
                            {"SEARCHABLE", SQL_SMALLINT},     {"UNSIGNED_ATTRIBUTE", SQL_SMALLINT},
                            {"FIXED_PREC_SCALE", SQL_SMALLINT}, {"AUTO_UNIQUE_VALUE", SQL_SMALLINT},
                            {"LOCAL_TYPE_NAME", SQL_VARCHAR}, {"MINIMUM_SCALE", SQL_SMALLINT},
                            {"MAXIMUM_SCALE", SQL_SMALLINT},  {"SQL_DATA_TYPE", SQL_SMALLINT},
                            {"SQL_DATETIME_SUB", SQL_SMALLINT}, {"NUM_PREC_RADIX", SQL_INTEGER},
                            {"INTERVAL_PRECISION", SQL_SMALLINT}});
  bool v3 = odbc3(s.dbc);
  // ODBC 2 codes of the date and time types ask for the same rows.
  if (wanted == SQL_DATE)
    wanted = SQL_TYPE_DATE;
  else if (wanted == SQL_TIME)
    wanted = SQL_TYPE_TIME;
  else if (wanted == SQL_TIMESTAMP)
    wanted = SQL_TYPE_TIMESTAMP;
  std::vector<std::vector<Value>> rows;
  for (const TypeRow &t : kTypes) {
    if (wanted != SQL_ALL_TYPES && wanted != t.type)
      continue;
    auto optionalText = [](const char *v) { return v != nullptr ? text(v) : null(); };
    SQLSMALLINT sub = datetimeSubcode(t.type);
    rows.push_back({text(t.name), number(typeForVersion(t.type, v3)), number(t.size),
                    optionalText(t.prefix), optionalText(t.suffix), optionalText(t.createParams),
                    number(SQL_NULLABLE), number(t.caseSensitive ? SQL_TRUE : SQL_FALSE),
                    number(t.searchable), t.unsignedAttribute < 0 ? null() : number(t.unsignedAttribute),
                    number(SQL_FALSE), t.unsignedAttribute < 0 ? null() : number(SQL_FALSE), text(t.name),
                    t.maxScale < 0 ? null() : number(0), t.maxScale < 0 ? null() : number(t.maxScale),
                    number(verboseType(t.type)), sub != 0 ? number(sub) : null(),
                    isNumericType(t.type) && t.type != SQL_BIT ? number(10) : null(), null()});
  }
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

// A catalog the server cannot list: its columns and no rows.
SQLRETURN emptyResult(Stmt &s, std::initializer_list<ColumnSpec> specs) {
  setLocalResult(s, columnsOf(specs), {});
  return SQL_SUCCESS;
}

template <typename F> SQLRETURN catalogEntry(SQLHSTMT handle, F f) {
  return withStmt(handle, [&](Stmt &s) -> SQLRETURN {
    if (s.state == Stmt::State::NeedData)
      return failWith(s.diag, "HY010");
    if (s.state == Stmt::State::Cursor)
      return failWith(s.diag, "24000", "A cursor is open on the statement");
    s.prepared = false;
    s.serverPrepared = false;
    return f(s);
  });
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLTables(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                            SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *tableName,
                            SQLSMALLINT nameLength3, SQLCHAR *tableType, SQLSMALLINT nameLength4) {
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    Arg catalog, schema, table, types;
    if (!readArg(s, catalogName, nameLength1, catalog) || !readArg(s, schemaName, nameLength2, schema) ||
        !readArg(s, tableName, nameLength3, table) || !readArg(s, tableType, nameLength4, types))
      return SQL_ERROR;
    return tables(s, catalog, schema, table, types);
  });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                             SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *tableName,
                             SQLSMALLINT nameLength3, SQLCHAR *columnName, SQLSMALLINT nameLength4) {
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    Arg catalog, schema, table, column;
    if (!readArg(s, catalogName, nameLength1, catalog) || !readArg(s, schemaName, nameLength2, schema) ||
        !readArg(s, tableName, nameLength3, table) || !readArg(s, columnName, nameLength4, column))
      return SQL_ERROR;
    return columnsOfTables(s, catalog, schema, table, column);
  });
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT statementHandle, SQLSMALLINT dataType) {
  return catalogEntry(statementHandle, [&](Stmt &s) { return typeInfo(s, dataType); });
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                                 SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *tableName,
                                 SQLSMALLINT nameLength3) {
  (void)catalogName, (void)nameLength1, (void)schemaName, (void)nameLength2;
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (tableName == nullptr)
      return failWith(s.diag, "HY009");
    (void)nameLength3;
    return emptyResult(s, {{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                           {"TABLE_NAME", SQL_VARCHAR}, {"COLUMN_NAME", SQL_VARCHAR},
                           {"KEY_SEQ", SQL_SMALLINT}, {"PK_NAME", SQL_VARCHAR}});
  });
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT statementHandle, SQLCHAR *pkCatalogName, SQLSMALLINT nameLength1,
                                 SQLCHAR *pkSchemaName, SQLSMALLINT nameLength2, SQLCHAR *pkTableName,
                                 SQLSMALLINT nameLength3, SQLCHAR *fkCatalogName, SQLSMALLINT nameLength4,
                                 SQLCHAR *fkSchemaName, SQLSMALLINT nameLength5, SQLCHAR *fkTableName,
                                 SQLSMALLINT nameLength6) {
  (void)pkCatalogName, (void)nameLength1, (void)pkSchemaName, (void)nameLength2, (void)nameLength3;
  (void)fkCatalogName, (void)nameLength4, (void)fkSchemaName, (void)nameLength5, (void)nameLength6;
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (pkTableName == nullptr && fkTableName == nullptr)
      return failWith(s.diag, "HY009");
    return emptyResult(s, {{"PKTABLE_CAT", SQL_VARCHAR}, {"PKTABLE_SCHEM", SQL_VARCHAR},
                           {"PKTABLE_NAME", SQL_VARCHAR}, {"PKCOLUMN_NAME", SQL_VARCHAR},
                           {"FKTABLE_CAT", SQL_VARCHAR}, {"FKTABLE_SCHEM", SQL_VARCHAR},
                           {"FKTABLE_NAME", SQL_VARCHAR}, {"FKCOLUMN_NAME", SQL_VARCHAR},
                           {"KEY_SEQ", SQL_SMALLINT}, {"UPDATE_RULE", SQL_SMALLINT},
                           {"DELETE_RULE", SQL_SMALLINT}, {"FK_NAME", SQL_VARCHAR},
                           {"PK_NAME", SQL_VARCHAR}, {"DEFERRABILITY", SQL_SMALLINT}});
  });
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                                SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *tableName,
                                SQLSMALLINT nameLength3, SQLUSMALLINT unique, SQLUSMALLINT reserved) {
  (void)catalogName, (void)nameLength1, (void)schemaName, (void)nameLength2, (void)nameLength3;
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (tableName == nullptr)
      return failWith(s.diag, "HY009");
    if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL)
      return failWith(s.diag, "HY100");
    if (reserved != SQL_ENSURE && reserved != SQL_QUICK)
      return failWith(s.diag, "HY101");
    return emptyResult(s, {{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                           {"TABLE_NAME", SQL_VARCHAR}, {"NON_UNIQUE", SQL_SMALLINT},
                           {"INDEX_QUALIFIER", SQL_VARCHAR}, {"INDEX_NAME", SQL_VARCHAR},
                           {"TYPE", SQL_SMALLINT}, {"ORDINAL_POSITION", SQL_SMALLINT},
                           {"COLUMN_NAME", SQL_VARCHAR}, {"ASC_OR_DESC", SQL_CHAR},
                           {"CARDINALITY", SQL_INTEGER}, {"PAGES", SQL_INTEGER},
                           {"FILTER_CONDITION", SQL_VARCHAR}});
  });
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT statementHandle, SQLUSMALLINT identifierType,
                                    SQLCHAR *catalogName, SQLSMALLINT nameLength1, SQLCHAR *schemaName,
                                    SQLSMALLINT nameLength2, SQLCHAR *tableName, SQLSMALLINT nameLength3,
                                    SQLUSMALLINT scope, SQLUSMALLINT nullable) {
  (void)catalogName, (void)nameLength1, (void)schemaName, (void)nameLength2, (void)nameLength3;
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (tableName == nullptr)
      return failWith(s.diag, "HY009");
    if (identifierType != SQL_BEST_ROWID && identifierType != SQL_ROWVER)
      return failWith(s.diag, "HY097");
    if (scope != SQL_SCOPE_CURROW && scope != SQL_SCOPE_TRANSACTION && scope != SQL_SCOPE_SESSION)
      return failWith(s.diag, "HY098");
    if (nullable != SQL_NO_NULLS && nullable != SQL_NULLABLE)
      return failWith(s.diag, "HY099");
    return emptyResult(s, {{"SCOPE", SQL_SMALLINT}, {"COLUMN_NAME", SQL_VARCHAR},
                           {"DATA_TYPE", SQL_SMALLINT}, {"TYPE_NAME", SQL_VARCHAR},
                           {"COLUMN_SIZE", SQL_INTEGER}, {"BUFFER_LENGTH", SQL_INTEGER},
                           {"DECIMAL_DIGITS", SQL_SMALLINT}, {"PSEUDO_COLUMN", SQL_SMALLINT}});
  });
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                                SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *procName,
                                SQLSMALLINT nameLength3) {
  (void)catalogName, (void)nameLength1, (void)schemaName, (void)nameLength2, (void)procName, (void)nameLength3;
  return catalogEntry(statementHandle, [&](Stmt &s) {
    // SQLite has no stored procedures.
    return emptyResult(s, {{"PROCEDURE_CAT", SQL_VARCHAR}, {"PROCEDURE_SCHEM", SQL_VARCHAR},
                           {"PROCEDURE_NAME", SQL_VARCHAR}, {"NUM_INPUT_PARAMS", SQL_INTEGER},
                           {"NUM_OUTPUT_PARAMS", SQL_INTEGER}, {"NUM_RESULT_SETS", SQL_INTEGER},
                           {"REMARKS", SQL_VARCHAR}, {"PROCEDURE_TYPE", SQL_SMALLINT}});
  });
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                                      SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *procName,
                                      SQLSMALLINT nameLength3, SQLCHAR *columnName, SQLSMALLINT nameLength4) {
  (void)catalogName, (void)nameLength1, (void)schemaName, (void)nameLength2, (void)procName, (void)nameLength3;
  (void)columnName, (void)nameLength4;
  return catalogEntry(statementHandle, [&](Stmt &s) {
    return emptyResult(s, {{"PROCEDURE_CAT", SQL_VARCHAR}, {"PROCEDURE_SCHEM", SQL_VARCHAR},
                           {"PROCEDURE_NAME", SQL_VARCHAR}, {"COLUMN_NAME", SQL_VARCHAR},
                           {"COLUMN_TYPE", SQL_SMALLINT}, {"DATA_TYPE", SQL_SMALLINT},
                           {"TYPE_NAME", SQL_VARCHAR}, {"COLUMN_SIZE", SQL_INTEGER},
                           {"BUFFER_LENGTH", SQL_INTEGER}, {"DECIMAL_DIGITS", SQL_SMALLINT},
                           {"NUM_PREC_RADIX", SQL_SMALLINT}, {"NULLABLE", SQL_SMALLINT},
                           {"REMARKS", SQL_VARCHAR}, {"COLUMN_DEF", SQL_VARCHAR},
                           {"SQL_DATA_TYPE", SQL_SMALLINT}, {"SQL_DATETIME_SUB", SQL_SMALLINT},
                           {"CHAR_OCTET_LENGTH", SQL_INTEGER}, {"ORDINAL_POSITION", SQL_INTEGER},
                           {"IS_NULLABLE", SQL_VARCHAR}});
  });
}

SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                                     SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *tableName,
                                     SQLSMALLINT nameLength3) {
  (void)catalogName, (void)nameLength1, (void)schemaName, (void)nameLength2, (void)tableName, (void)nameLength3;
  return catalogEntry(statementHandle, [&](Stmt &s) {
    // kelserver grants every user everything and keeps no privileges.
    return emptyResult(s, {{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                           {"TABLE_NAME", SQL_VARCHAR}, {"GRANTOR", SQL_VARCHAR},
                           {"GRANTEE", SQL_VARCHAR}, {"PRIVILEGE", SQL_VARCHAR},
                           {"IS_GRANTABLE", SQL_VARCHAR}});
  });
}

SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                                      SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *tableName,
                                      SQLSMALLINT nameLength3, SQLCHAR *columnName, SQLSMALLINT nameLength4) {
  (void)catalogName, (void)nameLength1, (void)schemaName, (void)nameLength2, (void)tableName, (void)nameLength3;
  (void)columnName, (void)nameLength4;
  return catalogEntry(statementHandle, [&](Stmt &s) {
    return emptyResult(s, {{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                           {"TABLE_NAME", SQL_VARCHAR}, {"COLUMN_NAME", SQL_VARCHAR},
                           {"GRANTOR", SQL_VARCHAR}, {"GRANTEE", SQL_VARCHAR},
                           {"PRIVILEGE", SQL_VARCHAR}, {"IS_GRANTABLE", SQL_VARCHAR}});
  });
}

} // extern "C"
