/*
 * Turns opaque ODBC handles back into driver records by checking the tag each record carries. A
 * null handle or a record of another kind, such as one tagged Dead, yields null.
 */
#include "handles.h"

namespace kelodbc {

Env *toEnv(SQLHANDLE handle) {
  auto *env = static_cast<Env *>(handle);
  return env != nullptr && env->tag == HandleTag::Env ? env : nullptr;
}

Dbc *toDbc(SQLHANDLE handle) {
  auto *dbc = static_cast<Dbc *>(handle);
  return dbc != nullptr && dbc->tag == HandleTag::Dbc ? dbc : nullptr;
}

Stmt *toStmt(SQLHANDLE handle) {
  auto *stmt = static_cast<Stmt *>(handle);
  return stmt != nullptr && stmt->tag == HandleTag::Stmt ? stmt : nullptr;
}

Desc *toDesc(SQLHANDLE handle) {
  auto *desc = static_cast<Desc *>(handle);
  return desc != nullptr && desc->tag == HandleTag::Desc ? desc : nullptr;
}

// Only an environment set to SQL_OV_ODBC2 counts as ODBC 2. A connection with no environment, or
// with any other version, gets ODBC 3 behaviour.
bool odbc3(const Dbc *dbc) { return dbc->env == nullptr || dbc->env->odbcVersion != SQL_OV_ODBC2; }

} // namespace kelodbc
