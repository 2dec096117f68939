// kel_api.h - the client library's exports as a table of function pointers,
// so one set of end-to-end scenarios runs against the library linked in
// (natively) and against keldbc.dll loaded at run time (under Wine), as the
// ODBC driver loads it.
#ifndef KELSERVER_TEST_KEL_API_H
#define KELSERVER_TEST_KEL_API_H

#include "keldbc.h"

#define KEL_API_EXPORTS(X)                                                                       \
  X(Init) X(SetTimeout) X(Stop) X(GetError) X(Connect) X(Disconnect) X(CreateStm) X(DeleteStm)    \
  X(CloseCursor) X(SetCursorName) X(GetCursorName) X(Prepare) X(Execute) X(ExecDirect)           \
  X(BindParam) X(Cancel) X(RowCount) X(ColCount) X(CursorNext) X(GetColAttr) X(GetValue)         \
  X(SelTables) X(SelColumns)

namespace kelserver::test {

struct KelApi {
#define KEL_API_MEMBER(name) decltype(&KelDBC_##name) name = nullptr;
  KEL_API_EXPORTS(KEL_API_MEMBER)
#undef KEL_API_MEMBER
};

} // namespace kelserver::test

#endif
