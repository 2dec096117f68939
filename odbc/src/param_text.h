// A bound parameter's C value as the text keldbc sends: kelserver binds
// every parameter as text and lets column affinity make numbers of them.
#ifndef KELODBC_PARAM_TEXT_H
#define KELODBC_PARAM_TEXT_H

#include "charset.h"
#include "odbc_headers.h"

#include <string>

namespace kelodbc {

struct ParamData {
  SQLSMALLINT cType = SQL_C_CHAR; // resolved: never SQL_C_DEFAULT
  const void *data = nullptr;
  SQLLEN length = 0; // bytes of character and binary data, already resolved from SQL_NTS
};

// Renders p into text. Character data passes through (wide data is encoded
// in charset), binary data becomes upper-case hexadecimal, numbers their
// shortest exact decimal form, dates "YYYY-MM-DD", times "HH:MM:SS",
// timestamps "YYYY-MM-DD HH:MM:SS[.fff]". On failure returns the SQLSTATE
// (22003 for a number that has no text, 22008 for an impossible date or
// time, HY003 for an unknown C type, 22018 for wide text charset cannot
// hold); null on success.
const char *renderParameter(const ParamData &p, Charset charset, std::string &out);

// The C type SQL_C_DEFAULT stands for with a parameter or column of
// sqlType.
SQLSMALLINT defaultCType(SQLSMALLINT sqlType);

} // namespace kelodbc

#endif
