// One field of a result column's description, shared by SQLColAttribute
// and the implementation row descriptor.
#ifndef KELODBC_RESULT_FIELDS_H
#define KELODBC_RESULT_FIELDS_H

#include "handles.h"

namespace kelodbc {

// Answers field of column (from 1; SQL_DESC_COUNT takes 0) into text
// (character fields) or *number (numeric ones). SQL_ERROR with 07009,
// HY010 or HY091 in the statement's diagnostics.
SQLRETURN columnField(Stmt &s, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                      SQLSMALLINT bufferLength, SQLSMALLINT *textLength, SQLLEN *number);

} // namespace kelodbc

#endif
