// confinement.cpp - SQLite's hardening switches, run-time limits and the
// authorizer of a session's connection.
#include "confinement.h"

#include <sqlite3.h>

#include <cstring>

namespace kelserver {

namespace {

bool named(const char *name, const char *const *list) {
  for (; *list; ++list)
    if (sqlite3_stricmp(name, *list) == 0)
      return true;
  return false;
}

// Pragmas that only report, whatever their argument (a table or index
// name): the schema listings the clients and the shell use, and the checks.
constexpr const char *kReportingPragmas[] = {
    "table_info",    "table_xinfo",   "table_list",       "index_list",   "index_info",
    "index_xinfo",   "foreign_key_list", "foreign_key_check", "integrity_check",
    "quick_check",   "database_list", "collation_list",   "function_list", "module_list",
    "pragma_list",   "compile_options", nullptr};

// Settings a session may read but not change. Each of them is shared with
// other sessions or the process (journal mode, heap limits, ...), is a
// property of the database file (page size, schema version, ...), or is
// one of the server's guarantees for the session (foreign keys enforced,
// query_only for read-only users, untrusted schema, the busy handling).
constexpr const char *kReadOnlySettings[] = {
    "application_id", "auto_vacuum",  "busy_timeout",  "cache_size",   "data_version",
    "defer_foreign_keys", "encoding", "foreign_keys",  "freelist_count", "journal_mode",
    "page_count",     "page_size",    "query_only",    "recursive_triggers",
    "schema_version", "synchronous",  "temp_store",    "trusted_schema", "user_version",
    nullptr};

// SQL functions no session may call even where SQLite offers them:
// load_extension loads code into the server, fts3_tokenizer hands out and
// takes function pointers.
constexpr const char *kRefusedFunctions[] = {"load_extension", "fts3_tokenizer", nullptr};

// Virtual table modules a session may create tables of. The others either
// reach beyond the database (none are built in today, but a newer SQLite
// may bring some) or are meant for reading SQLite's internals.
constexpr const char *kAllowedModules[] = {"fts3", "fts4", "fts5", "rtree", "rtree_i32",
                                           nullptr};

// ATTACH (and VACUUM, which attaches its target) may only name a private
// temporary database: the empty name or ":memory:", as a literal. A file
// name given as an expression, a subquery or a parameter reaches the
// authorizer as no name at all, and is refused with the rest; VACUUM INTO
// runs its ATTACH with the evaluated name as a literal, so it is refused
// here too.
bool isPrivateDatabase(const char *file) {
  return file && (*file == '\0' || std::strcmp(file, ":memory:") == 0);
}

// True for PRAGMA name with argument (null: none) on the lists above.
bool isAllowedPragma(const char *name, const char *argument) {
  if (!name)
    return false;
  if (named(name, kReportingPragmas))
    return true;
  return !argument && named(name, kReadOnlySettings);
}

int authorize(void *, int action, const char *first, const char *second, const char *,
              const char *) {
  switch (action) {
  case SQLITE_ATTACH:
    return isPrivateDatabase(first) ? SQLITE_OK : SQLITE_DENY;
  case SQLITE_PRAGMA:
    return isAllowedPragma(first, second) ? SQLITE_OK : SQLITE_DENY;
  case SQLITE_FUNCTION:
    return second && named(second, kRefusedFunctions) ? SQLITE_DENY : SQLITE_OK;
  case SQLITE_CREATE_VTABLE:
    return second && named(second, kAllowedModules) ? SQLITE_OK : SQLITE_DENY;
  default:
    return SQLITE_OK;
  }
}

// Each switch off (0) or on (1), and why.
struct Switch {
  int option;
  int value;
};

constexpr Switch kSwitches[] = {
    // No raw writes to the schema or to database pages, no journal games:
    // SQLite's own protection against SQL that would corrupt the file.
    {SQLITE_DBCONFIG_DEFENSIVE, 1},
    {SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0},
    // Functions with side effects and virtual tables run only from the
    // session's own statements, never from a view or trigger that another
    // user put into the schema.
    {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
    {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
    {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
    // Views and triggers stay: they are ordinary SQL over the session's own
    // database, and bounded by the limits below and the statement timeout.
    {SQLITE_DBCONFIG_ENABLE_VIEW, 1},
    {SQLITE_DBCONFIG_ENABLE_TRIGGER, 1},
};

struct Limit {
  int id;
  int value; // -1: the value size the operator chose
};

// SQLite's compiled-in limits are meant for trusted SQL (a billion bytes
// of SQL text, a thousand nested expressions, a quarter of a million
// parameters). These bound the memory and the stack one statement can take
// while leaving room for the SQL that clients write by hand or generate.
constexpr Limit kLimits[] = {
    {SQLITE_LIMIT_LENGTH, -1},
    // Requests carry at most 4 KB of text; the schema's own statements and
    // the catalog translations are longer, but not by this much.
    {SQLITE_LIMIT_SQL_LENGTH, 100000},
    {SQLITE_LIMIT_COLUMN, 1000},
    // Recursion over expression trees runs on the session thread's stack.
    {SQLITE_LIMIT_EXPR_DEPTH, 250},
    {SQLITE_LIMIT_COMPOUND_SELECT, 50},
    {SQLITE_LIMIT_VDBE_OP, 100000},
    {SQLITE_LIMIT_FUNCTION_ARG, 32},
    // One for the private database that VACUUM attaches.
    {SQLITE_LIMIT_ATTACHED, 1},
    // Matching is quadratic in the pattern's length.
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000},
    // As many as the texts one statement may have bound.
    {SQLITE_LIMIT_VARIABLE_NUMBER, 1000},
    // Recursive triggers are on in this SQLite build.
    {SQLITE_LIMIT_TRIGGER_DEPTH, 32},
    // A session is one thread; sorting does not start more.
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

} // namespace


bool confineConnection(sqlite3 *db, const SqlLimits &limits) {
  for (const Switch &s : kSwitches) {
    int now = -1;
    if (sqlite3_db_config(db, s.option, s.value, &now) != SQLITE_OK || now != s.value)
      return false;
  }
  for (const Limit &limit : kLimits)
    sqlite3_limit(db, limit.id, limit.value < 0 ? limits.maxValueSize : limit.value);
  return sqlite3_set_authorizer(db, authorize, nullptr) == SQLITE_OK;
}

} // namespace kelserver
