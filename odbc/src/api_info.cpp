// SQLGetInfo and SQLGetFunctions: what the driver and kelserver's SQLite
// dialect offer.

#include "app_memory.h"
#include "entry.h"

#include <cstring>

using namespace kelodbc;

namespace {

// How a kInfo answer is written: Text through answerText, Small as an SQLUSMALLINT, Integer as an
// SQLUINTEGER.
enum class InfoKind { Text, Small, Integer };

// One fixed SQLGetInfo answer. text is used only for Text entries and number only for the two
// numeric kinds.
struct InfoEntry {
  SQLUSMALLINT type;
  InfoKind kind;
  const char *text;
  SQLUINTEGER number;
};

// The three helpers fill the unused member with nullptr or 0, so each kind of entry carries
// exactly one answer.
InfoEntry textInfo(SQLUSMALLINT type, const char *text) { return {type, InfoKind::Text, text, 0}; }
InfoEntry smallInfo(SQLUSMALLINT type, SQLUINTEGER n) { return {type, InfoKind::Small, nullptr, n}; }
InfoEntry intInfo(SQLUSMALLINT type, SQLUINTEGER n) { return {type, InfoKind::Integer, nullptr, n}; }

#ifdef _WIN32
// Reported for SQL_DRIVER_NAME; the name is chosen by platform at compile time.
const char kDriverFile[] = "kelodbc.dll";
#else
const char kDriverFile[] = "libkelodbc.so";
#endif

// Answers that do not depend on the connection.
const InfoEntry kInfo[] = {
    textInfo(SQL_ACCESSIBLE_PROCEDURES, "N"),
    textInfo(SQL_ACCESSIBLE_TABLES, "Y"),
    textInfo(SQL_CATALOG_NAME, "N"),
    textInfo(SQL_CATALOG_NAME_SEPARATOR, ""),
    textInfo(SQL_CATALOG_TERM, ""),
    textInfo(SQL_COLLATION_SEQ, ""),
    textInfo(SQL_COLUMN_ALIAS, "Y"),
    textInfo(SQL_DATA_SOURCE_READ_ONLY, "N"),
    textInfo(SQL_DBMS_NAME, "KEL SQL Server"),
    textInfo(SQL_DBMS_VER, "01.00.0000"),
    textInfo(SQL_DESCRIBE_PARAMETER, "N"),
    textInfo(SQL_DRIVER_NAME, kDriverFile),
    textInfo(SQL_DRIVER_ODBC_VER, "03.00"),
    textInfo(SQL_DRIVER_VER, "01.00.0000"),
    textInfo(SQL_EXPRESSIONS_IN_ORDERBY, "Y"),
    textInfo(SQL_IDENTIFIER_QUOTE_CHAR, "\""),
    textInfo(SQL_INTEGRITY, "N"),
    textInfo(SQL_KEYWORDS, ""),
    textInfo(SQL_LIKE_ESCAPE_CLAUSE, "Y"),
    textInfo(SQL_MAX_ROW_SIZE_INCLUDES_LONG, "Y"),
    textInfo(SQL_MULT_RESULT_SETS, "N"),
    textInfo(SQL_MULTIPLE_ACTIVE_TXN, "Y"),
    textInfo(SQL_NEED_LONG_DATA_LEN, "N"),
    textInfo(SQL_ORDER_BY_COLUMNS_IN_SELECT, "N"),
    textInfo(SQL_OUTER_JOINS, "Y"),
    textInfo(SQL_PROCEDURE_TERM, ""),
    textInfo(SQL_PROCEDURES, "N"),
    textInfo(SQL_ROW_UPDATES, "N"),
    textInfo(SQL_SCHEMA_TERM, ""),
    textInfo(SQL_SEARCH_PATTERN_ESCAPE, "\\"),
    textInfo(SQL_SPECIAL_CHARACTERS, "_"),
    textInfo(SQL_TABLE_TERM, "table"),
    textInfo(SQL_XOPEN_CLI_YEAR, "1995"),

    smallInfo(SQL_ACTIVE_ENVIRONMENTS, 0),
    smallInfo(SQL_MAX_DRIVER_CONNECTIONS, 0),
    smallInfo(SQL_MAX_CONCURRENT_ACTIVITIES, 0),
    smallInfo(SQL_CATALOG_LOCATION, 0),
    smallInfo(SQL_CONCAT_NULL_BEHAVIOR, SQL_CB_NULL),
    smallInfo(SQL_CORRELATION_NAME, SQL_CN_ANY),
    smallInfo(SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_CLOSE),
    smallInfo(SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_CLOSE),
    smallInfo(SQL_FILE_USAGE, SQL_FILE_NOT_SUPPORTED),
    smallInfo(SQL_GROUP_BY, SQL_GB_NO_RELATION),
    smallInfo(SQL_IDENTIFIER_CASE, SQL_IC_MIXED),
    smallInfo(SQL_QUOTED_IDENTIFIER_CASE, SQL_IC_MIXED),
    smallInfo(SQL_MAX_CATALOG_NAME_LEN, 0),
    smallInfo(SQL_MAX_COLUMN_NAME_LEN, 32),
    smallInfo(SQL_MAX_COLUMNS_IN_GROUP_BY, 0),
    smallInfo(SQL_MAX_COLUMNS_IN_INDEX, 0),
    smallInfo(SQL_MAX_COLUMNS_IN_ORDER_BY, 0),
    smallInfo(SQL_MAX_COLUMNS_IN_SELECT, 0),
    smallInfo(SQL_MAX_COLUMNS_IN_TABLE, 0),
    smallInfo(SQL_MAX_CURSOR_NAME_LEN, 32),
    smallInfo(SQL_MAX_IDENTIFIER_LEN, 128),
    smallInfo(SQL_MAX_SCHEMA_NAME_LEN, 0),
    smallInfo(SQL_MAX_PROCEDURE_NAME_LEN, 0),
    smallInfo(SQL_MAX_TABLE_NAME_LEN, 128),
    smallInfo(SQL_MAX_TABLES_IN_SELECT, 64),
    smallInfo(SQL_MAX_USER_NAME_LEN, 0),
    smallInfo(SQL_NON_NULLABLE_COLUMNS, SQL_NNC_NON_NULL),
    smallInfo(SQL_NULL_COLLATION, SQL_NC_LOW),
    smallInfo(SQL_TXN_CAPABLE, SQL_TC_ALL),
    smallInfo(SQL_ODBC_API_CONFORMANCE, SQL_OAC_LEVEL1),
    smallInfo(SQL_ODBC_SQL_CONFORMANCE, SQL_OSC_CORE),
    smallInfo(SQL_ODBC_SAG_CLI_CONFORMANCE, SQL_OSCC_COMPLIANT),

    intInfo(SQL_AGGREGATE_FUNCTIONS, SQL_AF_ALL | SQL_AF_AVG | SQL_AF_COUNT | SQL_AF_DISTINCT |
                                         SQL_AF_MAX | SQL_AF_MIN | SQL_AF_SUM),
    intInfo(SQL_ALTER_TABLE, SQL_AT_ADD_COLUMN | SQL_AT_DROP_COLUMN),
    intInfo(SQL_ASYNC_MODE, SQL_AM_NONE),
    intInfo(SQL_BATCH_ROW_COUNT, 0),
    intInfo(SQL_BATCH_SUPPORT, 0),
    intInfo(SQL_BOOKMARK_PERSISTENCE, 0),
    intInfo(SQL_CATALOG_USAGE, 0),
    intInfo(SQL_CONVERT_FUNCTIONS, SQL_FN_CVT_CAST),
    intInfo(SQL_CREATE_TABLE, SQL_CT_CREATE_TABLE | SQL_CT_COLUMN_CONSTRAINT | SQL_CT_TABLE_CONSTRAINT),
    intInfo(SQL_CREATE_VIEW, SQL_CV_CREATE_VIEW),
    intInfo(SQL_CURSOR_SENSITIVITY, SQL_INSENSITIVE),
    intInfo(SQL_DATETIME_LITERALS, SQL_DL_SQL92_DATE | SQL_DL_SQL92_TIME | SQL_DL_SQL92_TIMESTAMP),
    intInfo(SQL_DDL_INDEX, SQL_DI_CREATE_INDEX | SQL_DI_DROP_INDEX),
    intInfo(SQL_DEFAULT_TXN_ISOLATION, SQL_TXN_SERIALIZABLE),
    intInfo(SQL_DROP_TABLE, SQL_DT_DROP_TABLE),
    intInfo(SQL_DROP_VIEW, SQL_DV_DROP_VIEW),
    intInfo(SQL_DYNAMIC_CURSOR_ATTRIBUTES1, 0),
    intInfo(SQL_DYNAMIC_CURSOR_ATTRIBUTES2, 0),
    intInfo(SQL_FETCH_DIRECTION, SQL_FD_FETCH_NEXT),
    intInfo(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, SQL_CA1_NEXT),
    intInfo(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT),
    intInfo(SQL_GETDATA_EXTENSIONS, SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND),
    intInfo(SQL_INDEX_KEYWORDS, SQL_IK_ASC | SQL_IK_DESC),
    intInfo(SQL_INFO_SCHEMA_VIEWS, 0),
    intInfo(SQL_INSERT_STATEMENT, SQL_IS_INSERT_LITERALS | SQL_IS_INSERT_SEARCHED),
    intInfo(SQL_KEYSET_CURSOR_ATTRIBUTES1, 0),
    intInfo(SQL_KEYSET_CURSOR_ATTRIBUTES2, 0),
    intInfo(SQL_LOCK_TYPES, 0),
    intInfo(SQL_MAX_BINARY_LITERAL_LEN, 0),
    intInfo(SQL_MAX_CHAR_LITERAL_LEN, 0),
    intInfo(SQL_MAX_INDEX_SIZE, 0),
    intInfo(SQL_MAX_ROW_SIZE, 0),
    intInfo(SQL_MAX_STATEMENT_LEN, 4080),
    intInfo(SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_ABS | SQL_FN_NUM_ROUND),
    intInfo(SQL_ODBC_INTERFACE_CONFORMANCE, SQL_OIC_CORE),
    intInfo(SQL_OJ_CAPABILITIES, SQL_OJ_LEFT | SQL_OJ_NOT_ORDERED | SQL_OJ_ALL_COMPARISON_OPS),
    intInfo(SQL_PARAM_ARRAY_ROW_COUNTS, SQL_PARC_NO_BATCH),
    intInfo(SQL_PARAM_ARRAY_SELECTS, SQL_PAS_NO_SELECT),
    intInfo(SQL_POS_OPERATIONS, 0),
    intInfo(SQL_POSITIONED_STATEMENTS, 0),
    intInfo(SQL_SCHEMA_USAGE, 0),
    intInfo(SQL_SCROLL_CONCURRENCY, SQL_SCCO_READ_ONLY),
    intInfo(SQL_SCROLL_OPTIONS, SQL_SO_FORWARD_ONLY),
    intInfo(SQL_SQL_CONFORMANCE, SQL_SC_SQL92_ENTRY),
    intInfo(SQL_STANDARD_CLI_CONFORMANCE, SQL_SCC_XOPEN_CLI_VERSION1),
    intInfo(SQL_STATIC_CURSOR_ATTRIBUTES1, 0),
    intInfo(SQL_STATIC_CURSOR_ATTRIBUTES2, 0),
    intInfo(SQL_STATIC_SENSITIVITY, 0),
    intInfo(SQL_STRING_FUNCTIONS, SQL_FN_STR_LENGTH | SQL_FN_STR_LTRIM | SQL_FN_STR_RTRIM |
                                      SQL_FN_STR_REPLACE),
    intInfo(SQL_SUBQUERIES, SQL_SQ_CORRELATED_SUBQUERIES | SQL_SQ_COMPARISON | SQL_SQ_EXISTS |
                                SQL_SQ_IN | SQL_SQ_QUANTIFIED),
    intInfo(SQL_SYSTEM_FUNCTIONS, SQL_FN_SYS_IFNULL),
    intInfo(SQL_TIMEDATE_ADD_INTERVALS, 0),
    intInfo(SQL_TIMEDATE_DIFF_INTERVALS, 0),
    intInfo(SQL_TIMEDATE_FUNCTIONS, 0),
    intInfo(SQL_TXN_ISOLATION_OPTION, SQL_TXN_SERIALIZABLE),
    intInfo(SQL_UNION, SQL_U_UNION | SQL_U_UNION_ALL),
    intInfo(SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, 0),
    intInfo(SQL_SQL92_DATETIME_FUNCTIONS, 0),
    intInfo(SQL_SQL92_FOREIGN_KEY_DELETE_RULE, 0),
    intInfo(SQL_SQL92_FOREIGN_KEY_UPDATE_RULE, 0),
    intInfo(SQL_SQL92_GRANT, 0),
    intInfo(SQL_SQL92_NUMERIC_VALUE_FUNCTIONS, 0),
    intInfo(SQL_SQL92_PREDICATES, SQL_SP_EXISTS | SQL_SP_ISNOTNULL | SQL_SP_ISNULL | SQL_SP_LIKE |
                                      SQL_SP_IN | SQL_SP_BETWEEN | SQL_SP_COMPARISON |
                                      SQL_SP_QUANTIFIED_COMPARISON),
    intInfo(SQL_SQL92_RELATIONAL_JOIN_OPERATORS, SQL_SRJO_CROSS_JOIN | SQL_SRJO_INNER_JOIN |
                                                     SQL_SRJO_LEFT_OUTER_JOIN | SQL_SRJO_NATURAL_JOIN),
    intInfo(SQL_SQL92_REVOKE, 0),
    intInfo(SQL_SQL92_ROW_VALUE_CONSTRUCTOR, SQL_SRVC_VALUE_EXPRESSION | SQL_SRVC_NULL),
    intInfo(SQL_SQL92_STRING_FUNCTIONS, SQL_SSF_LOWER | SQL_SSF_UPPER),
    intInfo(SQL_SQL92_VALUE_EXPRESSIONS, SQL_SVE_CASE | SQL_SVE_CAST | SQL_SVE_COALESCE | SQL_SVE_NULLIF),
};

// Each SQL_CONVERT_* type listed here answers a bitmask of 0, so no conversion is reported for any
// of them. None of them appears in kInfo.
const SQLUSMALLINT kConvertInfo[] = {
    SQL_CONVERT_BIGINT, SQL_CONVERT_BINARY, SQL_CONVERT_BIT, SQL_CONVERT_CHAR, SQL_CONVERT_DATE,
    SQL_CONVERT_DECIMAL, SQL_CONVERT_DOUBLE, SQL_CONVERT_FLOAT, SQL_CONVERT_INTEGER,
    SQL_CONVERT_LONGVARBINARY, SQL_CONVERT_LONGVARCHAR, SQL_CONVERT_NUMERIC, SQL_CONVERT_REAL,
    SQL_CONVERT_SMALLINT, SQL_CONVERT_TIME, SQL_CONVERT_TIMESTAMP, SQL_CONVERT_TINYINT,
    SQL_CONVERT_VARBINARY, SQL_CONVERT_VARCHAR, SQL_CONVERT_WCHAR, SQL_CONVERT_WVARCHAR,
    SQL_CONVERT_WLONGVARCHAR, SQL_CONVERT_INTERVAL_DAY_TIME, SQL_CONVERT_INTERVAL_YEAR_MONTH,
    SQL_CONVERT_GUID};

// Functions SQLGetFunctions reports as present; any id not listed here reads as unsupported.
const SQLUSMALLINT kFunctions[] = {
    SQL_API_SQLALLOCCONNECT, SQL_API_SQLALLOCENV, SQL_API_SQLALLOCHANDLE, SQL_API_SQLALLOCSTMT,
    SQL_API_SQLBINDCOL, SQL_API_SQLBINDPARAM, SQL_API_SQLBINDPARAMETER, SQL_API_SQLCANCEL,
    SQL_API_SQLCLOSECURSOR, SQL_API_SQLCOLATTRIBUTE, SQL_API_SQLCOLUMNS, SQL_API_SQLCOLUMNPRIVILEGES,
    SQL_API_SQLCONNECT, SQL_API_SQLCOPYDESC, SQL_API_SQLDESCRIBECOL, SQL_API_SQLDESCRIBEPARAM,
    SQL_API_SQLDISCONNECT, SQL_API_SQLDRIVERCONNECT, SQL_API_SQLENDTRAN, SQL_API_SQLERROR,
    SQL_API_SQLEXECDIRECT, SQL_API_SQLEXECUTE, SQL_API_SQLFETCH, SQL_API_SQLFETCHSCROLL,
    SQL_API_SQLFOREIGNKEYS, SQL_API_SQLFREECONNECT, SQL_API_SQLFREEENV, SQL_API_SQLFREEHANDLE,
    SQL_API_SQLFREESTMT, SQL_API_SQLGETCONNECTATTR, SQL_API_SQLGETCONNECTOPTION,
    SQL_API_SQLGETCURSORNAME, SQL_API_SQLGETDATA, SQL_API_SQLGETDESCFIELD, SQL_API_SQLGETDESCREC,
    SQL_API_SQLGETDIAGFIELD, SQL_API_SQLGETDIAGREC, SQL_API_SQLGETENVATTR, SQL_API_SQLGETFUNCTIONS,
    SQL_API_SQLGETINFO, SQL_API_SQLGETSTMTATTR, SQL_API_SQLGETSTMTOPTION, SQL_API_SQLGETTYPEINFO,
    SQL_API_SQLMORERESULTS, SQL_API_SQLNATIVESQL, SQL_API_SQLNUMPARAMS, SQL_API_SQLNUMRESULTCOLS,
    SQL_API_SQLPARAMDATA, SQL_API_SQLPREPARE, SQL_API_SQLPRIMARYKEYS, SQL_API_SQLPROCEDURECOLUMNS,
    SQL_API_SQLPROCEDURES, SQL_API_SQLPUTDATA, SQL_API_SQLROWCOUNT, SQL_API_SQLSETCONNECTATTR,
    SQL_API_SQLSETCONNECTOPTION, SQL_API_SQLSETCURSORNAME, SQL_API_SQLSETDESCFIELD, SQL_API_SQLSETDESCREC,
    SQL_API_SQLSETENVATTR, SQL_API_SQLSETSTMTATTR, SQL_API_SQLSETSTMTOPTION,
    SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLSTATISTICS, SQL_API_SQLTABLEPRIVILEGES, SQL_API_SQLTABLES,
    SQL_API_SQLTRANSACT};

// Set for SQLGetInfoW: texts go out in UTF-16, their lengths in bytes.
struct InfoCall {
  // Left false for SQLGetInfo, whose texts are then written by outputText.
  bool wide = false;
};

// Errors and truncation records go to the connection, the only handle SQLGetInfo has.
SQLRETURN answerText(Dbc &dbc, const std::string &text, SQLPOINTER value, SQLSMALLINT bufferLength,
                     SQLSMALLINT *length, const InfoCall &call) {
  // Wide answers take bufferLength in bytes, halve it into UTF-16 units for outputWide, and report
  // *length in bytes: a 10-byte buffer gives room for 5 units.
  if (call.wide) {
    if (bufferLength < 0)
      return failWith(dbc.diag, "HY090");
    bool cut = false;
    size_t bytes = 2 * outputWide(text, dbc.charset, static_cast<SQLWCHAR *>(value), bufferLength / 2, cut);
    // Truncation adds a record to the connection, but the return code stays SQL_SUCCESS. With a
    // null buffer, when only the length is asked for, nothing is added.
    if (cut && value != nullptr)
      addDiag(dbc.diag, "01004");
    if (length != nullptr)
      *length = static_cast<SQLSMALLINT>(bytes > 32767 ? 32767 : bytes);
    return SQL_SUCCESS;
  }
  // outputText writes into dbc.diag itself; a false result becomes SQL_ERROR.
  return outputText(dbc.diag, text, static_cast<SQLCHAR *>(value), bufferLength, length) ? SQL_SUCCESS
                                                                                          : SQL_ERROR;
}

// T decides the width: SQLUSMALLINT writes and reports 2 bytes, SQLUINTEGER 4. bufferLength is not
// consulted for numbers.
template <typename T> SQLRETURN answerNumber(T n, SQLPOINTER value, SQLSMALLINT *length) {
  if (value != nullptr)
    storeApp(value, n);
  if (length != nullptr)
    *length = static_cast<SQLSMALLINT>(sizeof n);
  return SQL_SUCCESS;
}

// Answers come from three places, tried in order: the connection's settings, the conversion list,
// then kInfo. A type found in none of them gets an error.
SQLRETURN getInfo(Dbc &dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                  SQLSMALLINT *length, const InfoCall &call) {
  // Only what the driver says of itself is known before connecting.
  bool aboutDriver = type == SQL_DRIVER_NAME || type == SQL_DRIVER_VER || type == SQL_DRIVER_ODBC_VER;
  // Without a link every other type is refused, including fixed kInfo answers that do not depend
  // on the connection.
  if (dbc.link == nullptr && !aboutDriver)
    return failWith(dbc.diag, "08003");
  switch (type) {
  // These four answers are read from the settings held by this Dbc, converted like any other text.
  case SQL_DATA_SOURCE_NAME:
    return answerText(dbc, dbc.settings.dsn, value, bufferLength, length, call);
  case SQL_DATABASE_NAME:
    return answerText(dbc, dbc.settings.database, value, bufferLength, length, call);
  case SQL_SERVER_NAME:
    return answerText(dbc, dbc.settings.server, value, bufferLength, length, call);
  case SQL_USER_NAME:
    return answerText(dbc, dbc.settings.user, value, bufferLength, length, call);
  default:
    break;
  }
  for (SQLUSMALLINT convert : kConvertInfo)
    if (convert == type)
      return answerNumber<SQLUINTEGER>(0, value, length);
  // A linear search; the first entry with a matching type decides the answer.
  for (const InfoEntry &entry : kInfo) {
    if (entry.type != type)
      continue;
    switch (entry.kind) {
    case InfoKind::Text:
      return answerText(dbc, entry.text, value, bufferLength, length, call);
    case InfoKind::Small:
      // Table numbers are held as SQLUINTEGER and are narrowed here for Small entries.
      return answerNumber(static_cast<SQLUSMALLINT>(entry.number), value, length);
    case InfoKind::Integer:
      return answerNumber(entry.number, value, length);
    }
  }
  // Reached for any type found in none of the lists above.
  return failWith(dbc.diag, "HY096", "Information type not known to the driver");
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLGetInfo(SQLHDBC connectionHandle, SQLUSMALLINT infoType, SQLPOINTER infoValue,
                             SQLSMALLINT bufferLength, SQLSMALLINT *stringLength) {
  return withDbc(connectionHandle,
                 [&](Dbc &dbc) { return getInfo(dbc, infoType, infoValue, bufferLength, stringLength, InfoCall{}); });
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC connectionHandle, SQLUSMALLINT infoType, SQLPOINTER infoValue,
                              SQLSMALLINT bufferLength, SQLSMALLINT *stringLength) {
  // Differs from SQLGetInfo only in this flag, which switches texts to UTF-16 with byte lengths.
  InfoCall wide;
  wide.wide = true;
  return withDbc(connectionHandle,
                 [&](Dbc &dbc) { return getInfo(dbc, infoType, infoValue, bufferLength, stringLength, wide); });
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC connectionHandle, SQLUSMALLINT functionId, SQLUSMALLINT *supported) {
  return withDbc(connectionHandle, [&](Dbc &dbc) -> SQLRETURN {
    // A null output is refused before anything is written.
    if (supported == nullptr)
      return failWith(dbc.diag, "HY009");
    // ODBC 3 form: a bitmap of SQL_API_ODBC3_ALL_FUNCTIONS_SIZE words, with function f at bit f &
    // 15 of word f >> 4. An id of 20 sets bit 4 of word 1.
    if (functionId == SQL_API_ODBC3_ALL_FUNCTIONS) {
      // The whole array is cleared first so that unlisted functions read as zero.
      std::memset(supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
      for (SQLUSMALLINT f : kFunctions)
        supported[f >> 4] = static_cast<SQLUSMALLINT>(supported[f >> 4] | (1u << (f & 15)));
      return SQL_SUCCESS;
    }
    // ODBC 2 form: an array of 100 flags indexed by id. Listed ids of 100 or more are left out
    // because they have no slot.
    if (functionId == SQL_API_ALL_FUNCTIONS) {
      std::memset(supported, 0, sizeof(SQLUSMALLINT) * 100);
      for (SQLUSMALLINT f : kFunctions)
        if (f < 100)
          supported[f] = SQL_TRUE;
      return SQL_SUCCESS;
    }
    *supported = SQL_FALSE;
    for (SQLUSMALLINT f : kFunctions)
      if (f == functionId)
        *supported = SQL_TRUE;
    return SQL_SUCCESS;
  });
}

} // extern "C"
