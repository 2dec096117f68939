// Catalog functions. Tables and columns come from kelserver through
// keldbc's catalog queries, keys and indexes from SQLite's table-valued
// pragmas; all are reshaped into the result sets the ODBC reference
// defines. What SQLite does not have (procedures, privileges) gives empty
// results.

#include "entry.h"
#include "name_pattern.h"
#include "statement_run.h"
#include "text_forms.h"

#include <algorithm>
#include <cctype>
#include <map>

using namespace kelodbc;

namespace {

// The size every VARCHAR column of these result sets reports.
const SQLULEN kNameSize = 128;

struct ColumnShape {
  const char *name;
  SQLSMALLINT type;
};

// Builds the result set's column descriptions. VARCHAR columns get kNameSize, INTEGER columns 10,
// and every other type 5, the SMALLINT digit count.
std::vector<ColumnInfo> columnsOf(std::initializer_list<ColumnShape> shapes) {
  std::vector<ColumnInfo> columns;
  for (const ColumnShape &shape : shapes)
    columns.push_back(localColumn(shape.name, shape.type,
                                  shape.type == SQL_VARCHAR ? kNameSize : shape.type == SQL_INTEGER ? 10 : 5));
  return columns;
}

// Short names for the value constructors, so the long row literals below stay readable.
Value text(const std::string &s) { return textValue(s); }
Value number(int64_t n) { return integerValue(n); }
Value null() { return nullValue(); }

// Reads a catalog value as a number: integers as they are, reals truncated toward zero, text
// parsed as a decimal that fits int64. Anything else (null, binary, unparsable or overflowing
// text) gives 0, so "42" gives 42 and "x" gives 0.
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

// Reads a value as text: text and binary bytes as they are, integers in decimal; reals and nulls
// give an empty string.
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
  // False for a null argument; value then stays empty.
  bool given = false;
  std::string value;
};

// A null pointer gives an absent argument without reading length; otherwise inputText reads the
// text and records a diagnostic if it cannot.
bool readArg(Stmt &s, SQLCHAR *text, SQLSMALLINT length, Arg &out) {
  out.given = text != nullptr;
  if (!out.given)
    return true;
  return inputText(s.diag, text, length, out.value);
}

// With SQL_ATTR_METADATA_ID on, catalog arguments are identifiers, not patterns.
bool metadataId(const Stmt &s) { return s.metadataId == SQL_TRUE; }

// Whether name passes a pattern argument (identifiers when
// SQL_ATTR_METADATA_ID is on).
bool passes(const Stmt &s, const Arg &arg, const std::string &name) {
  // An absent argument lets every name through.
  if (!arg.given)
    return true;
  if (metadataId(s))
    return sameName(arg.value, name);
  // Pattern matching, so "ORD%" passes "ORDERS".
  return matchesPattern(name, arg.value);
}

bool catalogPasses(const Stmt &s, const Arg &catalog) {
  // An empty catalog is taken as "any", as applications commonly mean it.
  if (!catalog.given || catalog.value.empty())
    return true;
  // The only catalog is the connection's database, so a catalog argument is tested against that
  // name.
  return metadataId(s) ? sameName(catalog.value, s.dbc->settings.database)
                       : matchesPattern(s.dbc->settings.database, catalog.value);
}

// Schemas: there are none, so only an absent, empty or all-matching
// schema argument finds anything.
bool schemaPasses(const Arg &schema) {
  // Only the literal "%" counts as all-matching; any other schema, even another pattern that would
  // match anything, finds nothing.
  return !schema.given || schema.value.empty() || schema.value == "%";
}

struct TableEntry {
  std::string name;
  // Left empty unless kinds were asked for.
  std::string type; // "TABLE" or "VIEW"
};

// Runs sql (catalog queries, SQLite's table-valued pragmas) and reads its rows.
bool queryRows(Stmt &s, const std::string &sql, std::vector<std::vector<Value>> &rows) {
  applyStatementTimeouts(s);
  KelDBC_Handle link = s.dbc->link;
  if (callLibrary(s.diag, [&] { return KelDBC_ExecDirect(link, s.id, sql.c_str()); }) == 0)
    return false;
  return readAllRows(s, rows);
}

// Folds byte by byte with std::toupper, so names compare without regard to case.
std::string foldName(const std::string &name) {
  std::string out = name;
  for (char &c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Each table's and view's kind, by name folded to upper case. keldbc's
// listing says TABLE for every row, so the kinds come from the catalog's
// TYPE column in a query of their own.
bool tableKinds(Stmt &s, std::map<std::string, std::string> &kinds) {
  std::vector<std::vector<Value>> rows;
  // Only the first two columns of each row are read: the name and its kind.
  if (!queryRows(s, "SELECT TABLE, TYPE FROM " + s.dbc->settings.database + ".$TAB", rows))
    return false;
  // Rows with fewer than two values are skipped; a later row for the same folded name overwrites
  // an earlier one.
  for (const auto &row : rows)
    if (row.size() >= 2)
      kinds[foldName(asText(row[0]))] = foldName(asText(row[1]));
  return true;
}

// The tables and views whose names pass pattern, in the server's order.
// Without withKinds every entry's type is left empty.
bool listTables(Stmt &s, const Arg &pattern, std::vector<TableEntry> &entries, bool withKinds = false) {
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
      entries.push_back({name, std::string()});
  }
  // The kinds query runs only when kinds were asked for and some table matched.
  if (!withKinds || entries.empty())
    return true;
  std::map<std::string, std::string> kinds;
  if (!tableKinds(s, kinds))
    return false;
  for (TableEntry &entry : entries) {
    auto found = kinds.find(foldName(entry.name));
    // A name missing from the kinds map, or any kind other than VIEW, counts as TABLE.
    entry.type = found != kinds.end() && found->second == "VIEW" ? "VIEW" : "TABLE";
  }
  return true;
}

// The names only, without the kinds query.
bool listTables(Stmt &s, const Arg &pattern, std::vector<std::string> &names) {
  std::vector<TableEntry> entries;
  if (!listTables(s, pattern, entries))
    return false;
  for (TableEntry &entry : entries)
    names.push_back(std::move(entry.name));
  return true;
}

// Splits a type list such as "'VIEW', 'TABLE'" at commas, drops quotes and spaces from each item
// ("'VIEW'" and " 'TABLE'" become VIEW and TABLE), and compares each with type by sameName.
bool tableTypeWanted(const Arg &types, const char *type) {
  if (!types.given || types.value.empty() || types.value == "%")
    return true;
  std::string list = types.value;
  size_t at = 0;
  // The bound includes list.size() so a trailing comma yields one last empty item, which matches
  // no type.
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

// Handles the three enumeration forms the ODBC reference gives SQLTables (all catalogs, all
// schemas, all table types) before the ordinary table search.
SQLRETURN tables(Stmt &s, const Arg &catalog, const Arg &schema, const Arg &table, const Arg &types) {
  auto columns = columnsOf({{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                            {"TABLE_NAME", SQL_VARCHAR}, {"TABLE_TYPE", SQL_VARCHAR},
                            {"REMARKS", SQL_VARCHAR}});
  std::vector<std::vector<Value>> rows;
  // Blank means absent or empty text; the enumeration forms require the other arguments to be
  // blank.
  bool blankSchemaTable = (!schema.given || schema.value.empty()) && (!table.given || table.value.empty());
  bool blankCatalogTable = (!catalog.given || catalog.value.empty()) && (!table.given || table.value.empty());
  if (catalog.given && catalog.value == SQL_ALL_CATALOGS && blankSchemaTable) {
    // SQL names no catalogs (SQL_CATALOG_NAME is "N"): an empty list.
  } else if (schema.given && schema.value == SQL_ALL_SCHEMAS && blankCatalogTable) {
    // No schemas: an empty list.
  } else if (types.given && types.value == SQL_ALL_TABLE_TYPES && blankCatalogTable &&
             (!schema.given || schema.value.empty())) {
    // The table types this server knows, one row each.
    rows.push_back({null(), null(), null(), text("TABLE"), null()});
    rows.push_back({null(), null(), null(), text("VIEW"), null()});
  } else if (catalogPasses(s, catalog) && schemaPasses(schema) &&
             (tableTypeWanted(types, "TABLE") || tableTypeWanted(types, "VIEW"))) {
    std::vector<TableEntry> entries;
    // Kinds are needed here to fill TABLE_TYPE and to filter by type.
    if (!listTables(s, table, entries, true))
      return SQL_ERROR;
    // Ordered by type, then by name as the server listed them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TableEntry &a, const TableEntry &b) { return a.type < b.type; });
    // Applied per entry, so a list naming only VIEW drops the tables.
    for (const TableEntry &entry : entries)
      if (tableTypeWanted(types, entry.type.c_str()))
        rows.push_back({null(), null(), text(entry.name), text(entry.type), null()});
  }
  // The result lives in the driver; with no rows the application still gets the full column list.
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

// Doubles each single quote so a name can sit inside a quoted SQL literal: O'Brien becomes
// O''Brien.
std::string quoteForLiteral(const std::string &name) {
  std::string out;
  for (char c : name) {
    out += c;
    if (c == '\'')
      out += '\'';
  }
  return out;
}

// Lists the columns of each matching table, one server call per table, reshaped into the
// SQLColumns result set.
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
  // DATA_TYPE, COLUMN_SIZE and NULLABLE always carry a value, so they are declared without nulls.
  columns[6].nullable = columns[4].nullable = columns[10].nullable = SQL_NO_NULLS;
  std::vector<std::vector<Value>> rows;
  if (catalogPasses(s, catalog) && schemaPasses(schema)) {
    std::vector<std::string> names;
    // A table name without wildcards, or any name while metadata IDs are on, is used directly and
    // the table listing is skipped; an absent table name lists every table.
    bool exact = table.given && (metadataId(s) || !hasWildcard(table.value));
    if (exact)
      names.push_back(metadataId(s) ? table.value : unescapePattern(table.value));
    else if (!listTables(s, table, names))
      return SQL_ERROR;
    // Type codes are given in the form for the connection's ODBC version.
    bool v3 = odbc3(s.dbc);
    for (const std::string &name : names) {
      // An empty name (a given but empty table argument) names no table.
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
      // ordinal counts every well-formed row before the column filter, so ORDINAL_POSITION stays
      // the column's place in the table: with columns a, b, c and pattern "c", c still gets 3.
      int64_t ordinal = 0;
      // Columns: qualifier, owner, table, column, data type, type name,
      // precision, length, scale, radix, nullable, remarks.
      for (const auto &row : found) {
        // Rows with fewer than the twelve expected values are skipped and not counted.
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
        // DECIMAL_DIGITS is given for numeric and timestamp types, NUM_PREC_RADIX 10 for numeric
        // ones, CHAR_OCTET_LENGTH for character and VARBINARY types; IS_NULLABLE is "NO" only for
        // SQL_NO_NULLS, so unknown nullability reads "YES".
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

// One row of the SQLGetTypeInfo result in compact form.
struct TypeRow {
  const char *name;
  SQLSMALLINT type;
  // Reported as COLUMN_SIZE.
  int64_t size;
  // Prefix and suffix are null for types written without quotes.
  const char *prefix;
  const char *suffix;
  // The parameter names a type takes in a declaration, null when none.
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

// Builds the SQLGetTypeInfo result from kTypes, filtered by wanted. A type code not in the table
// gives an empty result, not an error.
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
    // SQL_ALL_TYPES keeps every row; otherwise only rows whose type equals wanted.
    if (wanted != SQL_ALL_TYPES && wanted != t.type)
      continue;
    auto optionalText = [](const char *v) { return v != nullptr ? text(v) : null(); };
    SQLSMALLINT sub = datetimeSubcode(t.type);
    // LOCAL_TYPE_NAME repeats TYPE_NAME. AUTO_UNIQUE_VALUE is null exactly where
    // UNSIGNED_ATTRIBUTE is; MINIMUM_SCALE is 0 wherever a maximum scale is known; NUM_PREC_RADIX
    // is 10 for numeric types other than BIT.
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
SQLRETURN emptyResult(Stmt &s, std::initializer_list<ColumnShape> shapes) {
  // No rows, only the columns, so applications can still bind and find nothing.
  setLocalResult(s, columnsOf(shapes), {});
  return SQL_SUCCESS;
}

SQLRETURN primaryKeys(Stmt &s, const Arg &catalog, const Arg &schema, const std::string &table) {
  auto columns = columnsOf({{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                            {"TABLE_NAME", SQL_VARCHAR}, {"COLUMN_NAME", SQL_VARCHAR},
                            {"KEY_SEQ", SQL_SMALLINT}, {"PK_NAME", SQL_VARCHAR}});
  std::vector<std::vector<Value>> rows;
  // An empty table name, or a catalog or schema that does not pass, gives an empty result without
  // querying.
  if (catalogPasses(s, catalog) && schemaPasses(schema) && !table.empty()) {
    std::vector<std::vector<Value>> found;
    if (!queryRows(s, "SELECT name, pk FROM pragma_table_info('" + quoteForLiteral(table) +
                          "') WHERE pk > 0 ORDER BY pk", found))
      return SQL_ERROR;
    for (const auto &row : found)
      if (row.size() >= 2)
        rows.push_back({null(), null(), text(table), text(asText(row[0])), number(asNumber(row[1])), null()});
  }
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

// Indexes as SQLite lists them: one row per indexed column (expressions
// have no column and are left out), after the table's own row.
SQLRETURN statistics(Stmt &s, const Arg &catalog, const Arg &schema, const std::string &table, bool uniqueOnly) {
  auto columns = columnsOf({{"TABLE_CAT", SQL_VARCHAR}, {"TABLE_SCHEM", SQL_VARCHAR},
                            {"TABLE_NAME", SQL_VARCHAR}, {"NON_UNIQUE", SQL_SMALLINT},
                            {"INDEX_QUALIFIER", SQL_VARCHAR}, {"INDEX_NAME", SQL_VARCHAR},
                            {"TYPE", SQL_SMALLINT}, {"ORDINAL_POSITION", SQL_SMALLINT},
                            {"COLUMN_NAME", SQL_VARCHAR}, {"ASC_OR_DESC", SQL_CHAR},
                            {"CARDINALITY", SQL_INTEGER}, {"PAGES", SQL_INTEGER},
                            {"FILTER_CONDITION", SQL_VARCHAR}});
  std::vector<std::vector<Value>> rows;
  if (catalogPasses(s, catalog) && schemaPasses(schema) && !table.empty()) {
    std::vector<std::vector<Value>> found;
    std::string quoted = quoteForLiteral(table);
    // Only an existing table gets its statistics row.
    if (!queryRows(s, "SELECT count(*) FROM pragma_table_info('" + quoted + "')", found))
      return SQL_ERROR;
    // The column count is zero for a table that does not exist, which then gets no rows at all.
    if (!found.empty() && asNumber(found[0][0]) > 0) {
      // The SQL_TABLE_STAT row leaves cardinality and pages null.
      rows.push_back({null(), null(), text(table), null(), null(), null(), number(SQL_TABLE_STAT), null(),
                      null(), null(), null(), null(), null()});
      found.clear();
      if (!queryRows(s, "SELECT il.name, il.\"unique\", ix.seqno, ix.name, ix.desc FROM pragma_index_list('" +
                            quoted + "') AS il, pragma_index_xinfo(il.name) AS ix WHERE ix.key = 1 AND "
                            "ix.name IS NOT NULL ORDER BY il.\"unique\" DESC, il.name, ix.seqno",
                     found))
        return SQL_ERROR;
      for (const auto &row : found) {
        if (row.size() < 5)
          continue;
        // uniqueOnly drops non-unique indexes but keeps the table's statistics row.
        bool unique = asNumber(row[1]) != 0;
        if (uniqueOnly && !unique)
          continue;
        // NON_UNIQUE is the inverse of the unique flag; SQLite's seqno counts from 0, so 1 is
        // added for ORDINAL_POSITION; a descending column reads "D", any other "A".
        rows.push_back({null(), null(), text(table), number(unique ? SQL_FALSE : SQL_TRUE), null(),
                        text(asText(row[0])), number(SQL_INDEX_OTHER), number(asNumber(row[2]) + 1),
                        text(asText(row[3])), text(asNumber(row[4]) != 0 ? "D" : "A"), null(), null(), null()});
      }
    }
  }
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

// The primary key's columns of table in key order.
bool keyColumns(Stmt &s, const std::string &table, std::vector<std::string> &names) {
  std::vector<std::vector<Value>> found;
  if (!queryRows(s, "SELECT name FROM pragma_table_info('" + quoteForLiteral(table) +
                        "') WHERE pk > 0 ORDER BY pk", found))
    return false;
  // The query has a single column, so each row's first value is the column name.
  for (const auto &row : found)
    names.push_back(asText(row[0]));
  return true;
}

// The primary key's columns with their types, as the best row identifier.
SQLRETURN bestRowId(Stmt &s, const std::string &table, bool rowver) {
  auto columns = columnsOf({{"SCOPE", SQL_SMALLINT}, {"COLUMN_NAME", SQL_VARCHAR},
                            {"DATA_TYPE", SQL_SMALLINT}, {"TYPE_NAME", SQL_VARCHAR},
                            {"COLUMN_SIZE", SQL_INTEGER}, {"BUFFER_LENGTH", SQL_INTEGER},
                            {"DECIMAL_DIGITS", SQL_SMALLINT}, {"PSEUDO_COLUMN", SQL_SMALLINT}});
  std::vector<std::vector<Value>> rows;
  std::vector<std::string> keys;
  // SQLite keeps no row versions: SQL_ROWVER finds nothing.
  if (!rowver && !table.empty()) {
    if (!keyColumns(s, table, keys))
      return SQL_ERROR;
  }
  // No declared primary key means no best row identifier, so no column query is made.
  if (!keys.empty()) {
    applyStatementTimeouts(s);
    KelDBC_Handle link = s.dbc->link;
    std::string quoted = quoteForLiteral(table);
    if (callLibrary(s.diag, [&] { return KelDBC_SelColumns(link, s.id, quoted.c_str()); }) == 0)
      return SQL_ERROR;
    std::vector<std::vector<Value>> found;
    if (!readAllRows(s, found))
      return SQL_ERROR;
    bool v3 = odbc3(s.dbc);
    // Looping over keys outside the column rows keeps the result in key order rather than the
    // table's column order.
    for (const std::string &key : keys) {
      for (const auto &row : found) {
        // Column names are matched with sameName, and only the first match for each key is used.
        if (row.size() < 12 || !sameName(asText(row[3]), key))
          continue;
        ColumnInfo c = describeWireColumn(key.c_str(), table.c_str(), asText(row[5]).c_str(),
                                          static_cast<int32_t>(asNumber(row[4])),
                                          static_cast<int32_t>(asNumber(row[6])),
                                          static_cast<int32_t>(asNumber(row[8])), 0, 1);
        // SCOPE is always session, whatever scope the caller asked for; the key columns are real
        // columns, never pseudo-columns.
        rows.push_back({number(SQL_SCOPE_SESSION), text(key), number(typeForVersion(c.sqlType, v3)),
                        text(c.typeName), number(static_cast<int64_t>(c.size)), number(octetLength(c)),
                        isNumericType(c.sqlType) ? number(c.digits) : null(), number(SQL_PC_NOT_PSEUDO)});
        break;
      }
    }
  }
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

// Maps SQLite's action text, case-insensitively, to the ODBC rule code; "NO ACTION" and any
// unrecognised text give SQL_NO_ACTION.
SQLSMALLINT ruleCode(const std::string &rule) {
  std::string upper;
  for (char c : rule)
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "CASCADE")
    return SQL_CASCADE;
  if (upper == "SET NULL")
    return SQL_SET_NULL;
  if (upper == "SET DEFAULT")
    return SQL_SET_DEFAULT;
  if (upper == "RESTRICT")
    return SQL_RESTRICT;
  return SQL_NO_ACTION;
}

// The foreign keys of fkTable (all tables when empty) that reference
// pkTable (any when empty), from pragma_foreign_key_list; none at all when
// search is false.
SQLRETURN foreignKeys(Stmt &s, const std::string &pkTable, const std::string &fkTable, bool search) {
  auto columns = columnsOf({{"PKTABLE_CAT", SQL_VARCHAR}, {"PKTABLE_SCHEM", SQL_VARCHAR},
                            {"PKTABLE_NAME", SQL_VARCHAR}, {"PKCOLUMN_NAME", SQL_VARCHAR},
                            {"FKTABLE_CAT", SQL_VARCHAR}, {"FKTABLE_SCHEM", SQL_VARCHAR},
                            {"FKTABLE_NAME", SQL_VARCHAR}, {"FKCOLUMN_NAME", SQL_VARCHAR},
                            {"KEY_SEQ", SQL_SMALLINT}, {"UPDATE_RULE", SQL_SMALLINT},
                            {"DELETE_RULE", SQL_SMALLINT}, {"FK_NAME", SQL_VARCHAR},
                            {"PK_NAME", SQL_VARCHAR}, {"DEFERRABILITY", SQL_SMALLINT}});
  std::vector<std::string> tablesToRead;
  // Without a search the loop below reads no table and the result is empty.
  if (!search) {
    // no table to read
  } else if (!fkTable.empty()) {
    tablesToRead.push_back(fkTable);
  } else {
    // An absent Arg passes every name, so every table is read.
    Arg all;
    if (!listTables(s, all, tablesToRead))
      return SQL_ERROR;
  }
  std::vector<std::vector<Value>> rows;
  for (const std::string &table : tablesToRead) {
    std::vector<std::vector<Value>> found;
    // Columns: id, seq, referenced table, column, referenced column.
    if (!queryRows(s, "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete FROM "
                      "pragma_foreign_key_list('" + quoteForLiteral(table) + "') ORDER BY id, seq",
                   found))
      return SQL_ERROR;
    // The referenced table's key columns, cached while consecutive rows refer to the same table.
    std::vector<std::string> implicitKey;
    std::string implicitFor;
    for (const auto &row : found) {
      if (row.size() < 7)
        continue;
      std::string referenced = asText(row[2]);
      if (!pkTable.empty() && !sameName(referenced, pkTable))
        continue;
      // A null referenced column becomes empty, the mark for an implicit reference to the primary
      // key.
      std::string target = row[4].kind == Value::Kind::Null ? std::string() : asText(row[4]);
      int64_t seq = asNumber(row[1]);
      if (target.empty()) {
        // A reference without columns names the referenced primary key.
        if (implicitFor != referenced) {
          implicitKey.clear();
          if (!keyColumns(s, referenced, implicitKey))
            return SQL_ERROR;
          implicitFor = referenced;
        }
        // seq picks the key column at the same position; a seq beyond the key leaves the column
        // name empty.
        if (static_cast<size_t>(seq) < implicitKey.size())
          target = implicitKey[static_cast<size_t>(seq)];
      }
      rows.push_back({null(), null(), text(referenced), text(target), null(), null(), text(table),
                      text(asText(row[3])), number(seq + 1), number(ruleCode(asText(row[5]))),
                      number(ruleCode(asText(row[6]))), null(), null(), number(SQL_NOT_DEFERRABLE)});
    }
  }
  // The keys of one table come by referenced table, each key's columns
  // kept in order.
  if (!fkTable.empty())
    std::stable_sort(rows.begin(), rows.end(), [](const std::vector<Value> &a, const std::vector<Value> &b) {
      return a[2].bytes < b[2].bytes;
    });
  setLocalResult(s, std::move(columns), std::move(rows));
  return SQL_SUCCESS;
}

// Shared entry for every catalog function. It refuses a statement awaiting data (HY010) or holding
// an open cursor (24000), and clears both prepared flags because the catalog result replaces
// whatever the statement held.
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

// Wide name arguments turned into the connection's charset for the narrow
// entry points; absent ones stay null with their lengths.
struct NarrowNames {
  std::string bytes[6];
  SQLCHAR *text[6] = {};
  SQLSMALLINT length[6] = {};
};

// Converts each wide name in order into slot k. Any failure returns before the narrow function
// runs, with the diagnostic on the statement.
SQLRETURN narrowNames(SQLHSTMT statementHandle, std::initializer_list<std::pair<SQLWCHAR *, SQLSMALLINT>> names,
                      NarrowNames &out) {
  return withStmt(statementHandle, [&](Stmt &s) -> SQLRETURN {
    size_t k = 0;
    for (const auto &name : names) {
      if (!inputWide(s.diag, name.first, name.second, s.dbc->charset, out.bytes[k]))
        return SQL_ERROR;
      // The converted length must fit the narrow SQLSMALLINT length: 32767 bytes at most, else
      // HY090.
      if (out.bytes[k].size() > 32767)
        return failWith(s.diag, "HY090");
      // An absent name stays null and keeps its original length; a given one points into its
      // converted bytes with their byte count.
      out.text[k] = name.first == nullptr ? nullptr : reinterpret_cast<SQLCHAR *>(&out.bytes[k][0]);
      out.length[k] = name.first == nullptr ? name.second : static_cast<SQLSMALLINT>(out.bytes[k].size());
      ++k;
    }
    return SQL_SUCCESS;
  });
}

} // namespace

extern "C" {

// All four arguments may be null; each is read as text and tables decides which enumeration form
// applies.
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
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // The table name is required here, HY009 when null.
    if (tableName == nullptr)
      return failWith(s.diag, "HY009");
    Arg catalog, schema, table;
    if (!readArg(s, catalogName, nameLength1, catalog) || !readArg(s, schemaName, nameLength2, schema) ||
        !readArg(s, tableName, nameLength3, table))
      return SQL_ERROR;
    // Only the table's text is passed, so an empty table name gives an empty result.
    return primaryKeys(s, catalog, schema, table.value);
  });
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT statementHandle, SQLCHAR *pkCatalogName, SQLSMALLINT nameLength1,
                                 SQLCHAR *pkSchemaName, SQLSMALLINT nameLength2, SQLCHAR *pkTableName,
                                 SQLSMALLINT nameLength3, SQLCHAR *fkCatalogName, SQLSMALLINT nameLength4,
                                 SQLCHAR *fkSchemaName, SQLSMALLINT nameLength5, SQLCHAR *fkTableName,
                                 SQLSMALLINT nameLength6) {
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    // HY009 only when both table names are null; one of them is enough.
    if (pkTableName == nullptr && fkTableName == nullptr)
      return failWith(s.diag, "HY009");
    Arg pkCatalog, pkSchema, pkTable, fkCatalog, fkSchema, fkTable;
    if (!readArg(s, pkCatalogName, nameLength1, pkCatalog) || !readArg(s, pkSchemaName, nameLength2, pkSchema) ||
        !readArg(s, pkTableName, nameLength3, pkTable) || !readArg(s, fkCatalogName, nameLength4, fkCatalog) ||
        !readArg(s, fkSchemaName, nameLength5, fkSchema) || !readArg(s, fkTableName, nameLength6, fkTable))
      return SQL_ERROR;
    // Empty text for both table names searches nothing, as does a catalog or schema that does not
    // pass: pk "" and fk "" give an empty result.
    bool search = catalogPasses(s, pkCatalog) && catalogPasses(s, fkCatalog) && schemaPasses(pkSchema) &&
                  schemaPasses(fkSchema) && !(pkTable.value.empty() && fkTable.value.empty());
    return foreignKeys(s, pkTable.value, fkTable.value, search);
  });
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT statementHandle, SQLCHAR *catalogName, SQLSMALLINT nameLength1,
                                SQLCHAR *schemaName, SQLSMALLINT nameLength2, SQLCHAR *tableName,
                                SQLSMALLINT nameLength3, SQLUSMALLINT unique, SQLUSMALLINT reserved) {
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (tableName == nullptr)
      return failWith(s.diag, "HY009");
    // Only the two index kinds are valid, HY100 otherwise.
    if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL)
      return failWith(s.diag, "HY100");
    // reserved is only checked: SQL_ENSURE and SQL_QUICK give the same rows.
    if (reserved != SQL_ENSURE && reserved != SQL_QUICK)
      return failWith(s.diag, "HY101");
    Arg catalog, schema, table;
    if (!readArg(s, catalogName, nameLength1, catalog) || !readArg(s, schemaName, nameLength2, schema) ||
        !readArg(s, tableName, nameLength3, table))
      return SQL_ERROR;
    return statistics(s, catalog, schema, table.value, unique == SQL_INDEX_UNIQUE);
  });
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT statementHandle, SQLUSMALLINT identifierType,
                                    SQLCHAR *catalogName, SQLSMALLINT nameLength1, SQLCHAR *schemaName,
                                    SQLSMALLINT nameLength2, SQLCHAR *tableName, SQLSMALLINT nameLength3,
                                    SQLUSMALLINT scope, SQLUSMALLINT nullable) {
  return catalogEntry(statementHandle, [&](Stmt &s) -> SQLRETURN {
    if (tableName == nullptr)
      return failWith(s.diag, "HY009");
    // The identifier type, scope and nullable are checked (HY097, HY098, HY099); of them only the
    // identifier type changes the result.
    if (identifierType != SQL_BEST_ROWID && identifierType != SQL_ROWVER)
      return failWith(s.diag, "HY097");
    if (scope != SQL_SCOPE_CURROW && scope != SQL_SCOPE_TRANSACTION && scope != SQL_SCOPE_SESSION)
      return failWith(s.diag, "HY098");
    if (nullable != SQL_NO_NULLS && nullable != SQL_NULLABLE)
      return failWith(s.diag, "HY099");
    Arg catalog, schema, table;
    if (!readArg(s, catalogName, nameLength1, catalog) || !readArg(s, schemaName, nameLength2, schema) ||
        !readArg(s, tableName, nameLength3, table))
      return SQL_ERROR;
    // A catalog or schema that does not pass turns into an empty table name, which gives an empty
    // result.
    bool found = catalogPasses(s, catalog) && schemaPasses(schema);
    return bestRowId(s, found ? table.value : std::string(), identifierType == SQL_ROWVER);
  });
}

// The arguments are not read at all, so any names give the same empty result.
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

// As SQLProcedures: the arguments are ignored.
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

// Arguments ignored; the result is always empty.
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

// Arguments ignored; the result is always empty.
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

// The wide forms: names in UTF-16, run as the narrow ones in the
// connection's charset. The results are the same result sets.

#define KELODBC_NARROW(k) n.text[k], n.length[k]

// n holds the converted names until SQLTables returns, since the pointers handed over point into
// it.
SQLRETURN SQL_API SQLTablesW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                             SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *tableName,
                             SQLSMALLINT nameLength3, SQLWCHAR *tableType, SQLSMALLINT nameLength4) {
  NarrowNames n;
  // Conversion failures return their code at once; on success the narrow function reads the
  // converted bytes and makes its own checks.
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {tableName, nameLength3}, {tableType, nameLength4}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLTables(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2), KELODBC_NARROW(3));
}

// The same conversion for SQLColumns, the column pattern included.
SQLRETURN SQL_API SQLColumnsW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                              SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *tableName,
                              SQLSMALLINT nameLength3, SQLWCHAR *columnName, SQLSMALLINT nameLength4) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {tableName, nameLength3}, {columnName, nameLength4}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLColumns(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2), KELODBC_NARROW(3));
}

// A null table name stays null, so SQLPrimaryKeys still reports HY009.
SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                                  SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *tableName,
                                  SQLSMALLINT nameLength3) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {tableName, nameLength3}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLPrimaryKeys(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2));
}

// The one function that fills all six slots of NarrowNames.
SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT statementHandle, SQLWCHAR *pkCatalogName, SQLSMALLINT nameLength1,
                                  SQLWCHAR *pkSchemaName, SQLSMALLINT nameLength2, SQLWCHAR *pkTableName,
                                  SQLSMALLINT nameLength3, SQLWCHAR *fkCatalogName, SQLSMALLINT nameLength4,
                                  SQLWCHAR *fkSchemaName, SQLSMALLINT nameLength5, SQLWCHAR *fkTableName,
                                  SQLSMALLINT nameLength6) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{pkCatalogName, nameLength1}, {pkSchemaName, nameLength2},
                                                   {pkTableName, nameLength3}, {fkCatalogName, nameLength4},
                                                   {fkSchemaName, nameLength5}, {fkTableName, nameLength6}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLForeignKeys(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2),
                        KELODBC_NARROW(3), KELODBC_NARROW(4), KELODBC_NARROW(5));
}

// unique and reserved are numbers and pass unchanged.
SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                                 SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *tableName,
                                 SQLSMALLINT nameLength3, SQLUSMALLINT unique, SQLUSMALLINT reserved) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {tableName, nameLength3}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLStatistics(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2), unique,
                       reserved);
}

// The identifier type, scope and nullable pass unchanged; only the three names are converted.
SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT statementHandle, SQLUSMALLINT identifierType,
                                     SQLWCHAR *catalogName, SQLSMALLINT nameLength1, SQLWCHAR *schemaName,
                                     SQLSMALLINT nameLength2, SQLWCHAR *tableName, SQLSMALLINT nameLength3,
                                     SQLUSMALLINT scope, SQLUSMALLINT nullable) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {tableName, nameLength3}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLSpecialColumns(statementHandle, identifierType, KELODBC_NARROW(0), KELODBC_NARROW(1),
                           KELODBC_NARROW(2), scope, nullable);
}

// The names are converted and checked even though SQLProcedures ignores them, so a conversion
// failure still returns an error.
SQLRETURN SQL_API SQLProceduresW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                                 SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *procName,
                                 SQLSMALLINT nameLength3) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {procName, nameLength3}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLProcedures(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2));
}

// As SQLProceduresW, with the column pattern as a fourth name.
SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                                       SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *procName,
                                       SQLSMALLINT nameLength3, SQLWCHAR *columnName, SQLSMALLINT nameLength4) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {procName, nameLength3}, {columnName, nameLength4}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLProcedureColumns(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2),
                             KELODBC_NARROW(3));
}

// The names are converted only to be ignored by SQLTablePrivileges.
SQLRETURN SQL_API SQLTablePrivilegesW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                                      SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *tableName,
                                      SQLSMALLINT nameLength3) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {tableName, nameLength3}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLTablePrivileges(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2));
}

// The four names are converted, then ignored by SQLColumnPrivileges.
SQLRETURN SQL_API SQLColumnPrivilegesW(SQLHSTMT statementHandle, SQLWCHAR *catalogName, SQLSMALLINT nameLength1,
                                       SQLWCHAR *schemaName, SQLSMALLINT nameLength2, SQLWCHAR *tableName,
                                       SQLSMALLINT nameLength3, SQLWCHAR *columnName, SQLSMALLINT nameLength4) {
  NarrowNames n;
  if (SQLRETURN rc = narrowNames(statementHandle, {{catalogName, nameLength1}, {schemaName, nameLength2},
                                                   {tableName, nameLength3}, {columnName, nameLength4}}, n);
      rc != SQL_SUCCESS)
    return rc;
  return SQLColumnPrivileges(statementHandle, KELODBC_NARROW(0), KELODBC_NARROW(1), KELODBC_NARROW(2),
                             KELODBC_NARROW(3));
}

#undef KELODBC_NARROW

} // extern "C"
