// exports_catalog.cpp - listing the tables of the database and the columns
// of a table, through commands executed with KelDBC_ExecDirect.
#include "error_queue.h"
#include "keldbc.h"
#include "statement_request.h"

#include <cstdio>
#include <cstring>

using namespace keldbc;

namespace {

// The catalog commands, in the server's dialect; the spaces that end some
// of them are part of the text. Each %s is the database name.
constexpr char kTablesFromTab[] = "SELECT '%s', '', TABLE, 'TABLE', '' FROM %s.$TAB ";
constexpr char kTablesFromRec[] = "SELECT '%s', '', RECNAME, 'TABLE', '' FROM %s.$REC ";
constexpr char kTablesFormat[] =
    "FORMAT COL 1 NAME 'TABLE_QUALIFIER' FORMAT COL 2 NAME 'TABLE_OWNER' "
    "FORMAT COL 3 NAME 'TABLE_NAME' FORMAT COL 4 NAME 'TABLE_TYPE' "
    "FORMAT COL 5 NAME 'REMARKS' ORDER BY 4, 1, 2, 3";
constexpr char kColumnsSelect[] =
    "SELECT TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, TYPE_NAME, "
    "PRECISION, LENGTH, SCALE, RADIX, NULLABLE, REMARKS ";
constexpr char kColumnsFromCol[] = "FROM %s.$ODBCCOL ";
constexpr char kColumnsFromVar[] = "FROM %s.$ODBCVAR ";
constexpr char kColumnsFilterOpen[] = "WHERE TABLE_NAME EQ '";
constexpr char kColumnsFilterClose[] = "' ";
constexpr char kColumnsOrder[] = "ORDER BY TABLE_QUALIFIER, TABLE_OWNER, TABLE_NAME";

constexpr std::size_t kTablesCommandSize = 1024;
constexpr std::size_t kColumnsCommandSize = 4096;

// Appends text at *end, which stays within buffer's size by the caller's
// earlier length check.
void append(char *&end, const char *text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(end, text, n + 1);
  end += n;
}

} // namespace

extern "C" {

KELDBC_API int32_t KELDBC_CALL KelDBC_SelTables(KelDBC_Handle connection, int32_t statementId) {
  Connection *c = beginRequest(connection);
  if (c == nullptr)
    return 0;
  // At most 51 - 4 + 2 * 32 + 177 = 288 characters.
  char command[kTablesCommandSize];
  const int n = std::snprintf(command, sizeof command, c->recordMode ? kTablesFromRec : kTablesFromTab,
                              c->databaseName, c->databaseName);
  std::memcpy(command + n, kTablesFormat, sizeof kTablesFormat);
  return KelDBC_ExecDirect(connection, statementId, command);
}

// A table name that would take the command past the buffer is refused as a
// command that is too long, before anything is written.
KELDBC_API int32_t KELDBC_CALL KelDBC_SelColumns(KelDBC_Handle connection, int32_t statementId,
                                                 const char *tableName) {
  Connection *c = beginRequest(connection);
  if (c == nullptr)
    return 0;
  if (tableName == nullptr || tableName[0] == '\0') {
    push(errors::kInvalidTableName);
    return 0;
  }
  char from[sizeof kColumnsFromVar + kMaxDatabaseName];
  std::snprintf(from, sizeof from, c->recordMode ? kColumnsFromVar : kColumnsFromCol,
                c->databaseName);
  const std::size_t length = std::strlen(kColumnsSelect) + std::strlen(from) +
                             std::strlen(kColumnsFilterOpen) + std::strlen(tableName) +
                             std::strlen(kColumnsFilterClose) + std::strlen(kColumnsOrder);
  if (length >= kColumnsCommandSize) {
    push(errors::kCommandTooLong);
    return 0;
  }
  char command[kColumnsCommandSize] = {};
  char *end = command;
  append(end, kColumnsSelect);
  append(end, from);
  append(end, kColumnsFilterOpen);
  append(end, tableName);
  append(end, kColumnsFilterClose);
  append(end, kColumnsOrder);
  return KelDBC_ExecDirect(connection, statementId, command);
}

} // extern "C"
