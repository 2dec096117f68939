// Allocating and freeing handles.

#include "entry.h"
#include "statement_run.h"

#include <algorithm>

using namespace kelodbc;

namespace {

// Each environment holds one enterLibrary reference. It is released by SQLFreeHandle, or right
// here if the object cannot be made.
SQLRETURN allocEnv(SQLHANDLE *out) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  if (!enterLibrary())
    return SQL_ERROR;
  Env *env = new (std::nothrow) Env;
  if (env == nullptr) {
    leaveLibrary();
    return SQL_ERROR;
  }
  *out = env;
  return SQL_SUCCESS;
}

SQLRETURN allocDbc(SQLHANDLE envHandle, SQLHANDLE *out) {
  // The connection is listed in its environment, and SQLFreeHandle refuses to free an environment
  // while that list is not empty.
  return withEnv(envHandle, [&](Env &env) -> SQLRETURN {
    Dbc *dbc = new Dbc;
    dbc->env = &env;
    env.connections.push_back(dbc);
    *out = dbc;
    return SQL_SUCCESS;
  });
}

SQLRETURN allocStmt(SQLHANDLE dbcHandle, SQLHANDLE *out) {
  return withDbc(dbcHandle, [&](Dbc &dbc) -> SQLRETURN {
    // A statement needs an open link because the server statement is created before the driver
    // object.
    if (dbc.link == nullptr)
      return failWith(dbc.diag, "08003");
    applyConnectionTimeouts(dbc);
    KelDBC_Handle link = dbc.link;
    int32_t id = callLibrary(dbc.diag, [&] { return KelDBC_CreateStm(link); });
    // An id of 0 is taken as failure of the library call, which was given dbc.diag.
    if (id == 0)
      return SQL_ERROR;
    Stmt *stmt = new (std::nothrow) Stmt;
    if (stmt == nullptr) {
      // If the driver object cannot be made, the server statement just created is deleted, and
      // errors from that cleanup are discarded.
      Diagnostics ignored;
      callLibrary(ignored, [&] { return KelDBC_DeleteStm(link, id); });
      return failWith(dbc.diag, "HY001");
    }
    stmt->dbc = &dbc;
    stmt->id = id;
    stmt->metadataId = dbc.metadataId;
    // The four implicit descriptors live inside the statement. Each points back to it, which is
    // how sourceOf reaches a descriptor's connection.
    Desc *descs[] = {&stmt->ard, &stmt->apd, &stmt->ird, &stmt->ipd};
    Desc::Kind kinds[] = {Desc::Kind::AppRow, Desc::Kind::AppParam, Desc::Kind::ImpRow,
                          Desc::Kind::ImpParam};
    for (int i = 0; i < 4; ++i) {
      descs[i]->stmt = stmt;
      descs[i]->kind = kinds[i];
    }
    dbc.statements.push_back(stmt);
    *out = stmt;
    return SQL_SUCCESS;
  });
}

} // namespace

namespace kelodbc {

// Frees a statement: its result, its server statement and its record.
void destroyStatement(Stmt *stmt) {
  // Works in this order: close the result, delete the server statement through the still-valid
  // connection, unlist the statement, tag it and its descriptors Dead, then delete.
  Dbc &dbc = *stmt->dbc;
  closeResult(*stmt);
  // With no open link there is no server call; only the local object is freed.
  if (dbc.link != nullptr) {
    Diagnostics ignored;
    KelDBC_Handle link = dbc.link;
    int32_t id = stmt->id;
    callLibrary(ignored, [&] { return KelDBC_DeleteStm(link, id); });
  }
  dbc.statements.erase(std::remove(dbc.statements.begin(), dbc.statements.end(), stmt),
                       dbc.statements.end());
  stmt->tag = HandleTag::Dead;
  stmt->ard.tag = stmt->apd.tag = stmt->ird.tag = stmt->ipd.tag = HandleTag::Dead;
  delete stmt;
}

} // namespace kelodbc

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE inputHandle, SQLHANDLE *outputHandle) {
  // With no place for the new handle, the error is recorded on the input handle when it resolves
  // as the expected parent type; otherwise plain SQL_ERROR.
  if (outputHandle == nullptr) {
    if (handleType == SQL_HANDLE_DBC)
      return withEnv(inputHandle, [](Env &env) { return failWith(env.diag, "HY009"); });
    if (handleType == SQL_HANDLE_STMT || handleType == SQL_HANDLE_DESC)
      return withDbc(inputHandle, [](Dbc &dbc) { return failWith(dbc.diag, "HY009"); });
    return SQL_ERROR;
  }
  *outputHandle = SQL_NULL_HANDLE;
  switch (handleType) {
  case SQL_HANDLE_ENV:
    return allocEnv(outputHandle);
  case SQL_HANDLE_DBC:
    return allocDbc(inputHandle, outputHandle);
  case SQL_HANDLE_STMT:
    return allocStmt(inputHandle, outputHandle);
  case SQL_HANDLE_DESC:
    return withDbc(inputHandle, [](Dbc &dbc) {
      return failWith(dbc.diag, "HYC00", "Explicitly allocated descriptors are not supported");
    });
  default:
    // For an unknown type, the input is tried as a connection, then as an environment, to find
    // where to record the error.
    if (toDbc(inputHandle) != nullptr)
      return withDbc(inputHandle, [](Dbc &dbc) { return failWith(dbc.diag, "HY092"); });
    if (toEnv(inputHandle) != nullptr)
      return withEnv(inputHandle, [](Env &env) { return failWith(env.diag, "HY092"); });
    return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLAllocEnv(SQLHENV *env) { return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env); }
SQLRETURN SQL_API SQLAllocConnect(SQLHENV env, SQLHDBC *dbc) { return SQLAllocHandle(SQL_HANDLE_DBC, env, dbc); }
SQLRETURN SQL_API SQLAllocStmt(SQLHDBC dbc, SQLHSTMT *stmt) { return SQLAllocHandle(SQL_HANDLE_STMT, dbc, stmt); }

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::lock_guard<std::recursive_mutex> guard(driverLock());
  switch (handleType) {
  case SQL_HANDLE_ENV: {
    Env *env = toEnv(handle);
    if (env == nullptr)
      return SQL_INVALID_HANDLE;
    // Diagnostics are cleared before the checks, so a refused free leaves only its own record.
    clearDiagnostics(env->diag);
    if (!env->connections.empty())
      return failWith(env->diag, "HY010", "The environment still has connections");
    env->tag = HandleTag::Dead;
    delete env;
    leaveLibrary();
    return SQL_SUCCESS;
  }
  case SQL_HANDLE_DBC: {
    Dbc *dbc = toDbc(handle);
    if (dbc == nullptr)
      return SQL_INVALID_HANDLE;
    clearDiagnostics(dbc->diag);
    // A connection still linked is refused; it must be disconnected before it can be freed.
    if (dbc->link != nullptr)
      return failWith(dbc->diag, "HY010", "The connection is still open");
    Env *env = dbc->env;
    env->connections.erase(std::remove(env->connections.begin(), env->connections.end(), dbc),
                           env->connections.end());
    dbc->tag = HandleTag::Dead;
    delete dbc;
    return SQL_SUCCESS;
  }
  case SQL_HANDLE_STMT: {
    Stmt *stmt = toStmt(handle);
    if (stmt == nullptr)
      return SQL_INVALID_HANDLE;
    destroyStatement(stmt);
    return SQL_SUCCESS;
  }
  case SQL_HANDLE_DESC: {
    Desc *desc = toDesc(handle);
    if (desc == nullptr)
      return SQL_INVALID_HANDLE;
    clearDiagnostics(desc->diag);
    // Descriptors belong to their statement and are never freed on their own; they go with
    // destroyStatement.
    return failWith(desc->diag, "HY017");
  }
  default:
    return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV env) { return SQLFreeHandle(SQL_HANDLE_ENV, env); }
SQLRETURN SQL_API SQLFreeConnect(SQLHDBC dbc) { return SQLFreeHandle(SQL_HANDLE_DBC, dbc); }

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statementHandle, SQLUSMALLINT option) {
  // SQL_DROP frees the statement handle; the other options keep it and reset only part of its
  // state.
  if (option == SQL_DROP)
    return SQLFreeHandle(SQL_HANDLE_STMT, statementHandle);
  return withStmt(statementHandle, [&](Stmt &stmt) -> SQLRETURN {
    switch (option) {
    case SQL_CLOSE:
      closeResult(stmt);
      return SQL_SUCCESS;
    case SQL_UNBIND:
      stmt.columnBindings.clear();
      return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
      stmt.paramBindings.clear();
      return SQL_SUCCESS;
    default:
      return failWith(stmt.diag, "HY092");
    }
  });
}

} // extern "C"
