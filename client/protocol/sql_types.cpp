// sql_types.cpp - the type codes checked against the public header.
#include "sql_types.h"

#include "keldbc.h"

namespace keldbc::sqltype {

// Every wire code, including the negative TINYINT and BIT, must equal its public constant, or the
// build stops. kNone is not compared.
static_assert(kChar == KELDBC_SQL_CHAR && kNumeric == KELDBC_SQL_NUMERIC &&
                  kDecimal == KELDBC_SQL_DECIMAL && kInteger == KELDBC_SQL_INTEGER &&
                  kSmallInt == KELDBC_SQL_SMALLINT && kFloat == KELDBC_SQL_FLOAT &&
                  kReal == KELDBC_SQL_REAL && kDouble == KELDBC_SQL_DOUBLE &&
                  kDate == KELDBC_SQL_DATE && kTime == KELDBC_SQL_TIME &&
                  kTimestamp == KELDBC_SQL_TIMESTAMP && kVarChar == KELDBC_SQL_VARCHAR &&
                  kTinyInt == KELDBC_SQL_TINYINT && kBit == KELDBC_SQL_BIT,
              "the wire's type codes are the public header's");

} // namespace keldbc::sqltype
