// client_checks.cpp - calling the exports and checking their results.
#include "client_checks.h"

#include "layouts.h"
#include "sql_types.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace kel::fuzz {

namespace {

// Every statement export uses this id; the checks must hold whether or not the server knows it.
constexpr std::int32_t kStatement = 1;
// The buffer starts filled with 'x', so the check on its last byte only passes if the export wrote
// through to that byte.
constexpr std::size_t kNameBuffer = keldbc::cursorNameReply::kSize + 1;
constexpr std::size_t kValueBuffer = keldbc::valueReply::kMaxText + 1; // the largest value: a text
// drainErrors takes up to kMaxQueued + 1 records, and the extra round must find the queue empty.
constexpr int kMaxQueued = 64;           // the queue keeps no more

bool isFlag(std::int32_t result) { return result == 0 || result == 1; }


// These are the value types delivered as text, the only ones whose last buffer byte is checked.
bool isText(std::int32_t type) {
  return type == KELDBC_SQL_CHAR || type == KELDBC_SQL_NUMERIC || type == KELDBC_SQL_DECIMAL ||
         type == KELDBC_SQL_VARCHAR;
}

std::unique_ptr<char[]> buffer(std::size_t size) {
  auto out = std::make_unique<char[]>(size);
  // The 'x' filling makes any byte the export left unwritten fail the terminator checks.
  std::memset(out.get(), 'x', size);
  return out;
}

void getCursorName(KelDBC_Handle handle) {
  const auto name = buffer(kNameBuffer);
  const std::int32_t result = KelDBC_GetCursorName(handle, kStatement, name.get());
  check(isFlag(result));
  // Only a success is checked; on 0 the buffer's content is left unexamined.
  if (result == 1)
    check(name[0] != '\0' && name[kNameBuffer - 1] == '\0');
}

void getColAttr(KelDBC_Handle handle) {
  const auto text1 = buffer(kNameBuffer), text2 = buffer(kNameBuffer), text3 = buffer(kNameBuffer);
  // Each out-value starts outside its valid range, so a success that leaves one unwritten fails
  // the checks below.
  std::int32_t code1 = 99, code2 = 99, type = 99, number1 = -99, number2 = -99;
  const std::int32_t result = KelDBC_GetColAttr(handle, kStatement, 1, text1.get(), text2.get(),
                                                text3.get(), &code1, &code2, &type, &number1,
                                                &number2);
  check(isFlag(result));
  if (result == 1) {
    check(keldbc::sqltype::isColumnType(type) && number1 >= 0 && number2 >= 0);
    check(code1 >= 0 && code1 <= 2 && code2 >= 0 && code2 <= 2);
    check(text1[0] != '\0');
    for (const char *text : {text1.get(), text2.get(), text3.get()})
      check(text[kNameBuffer - 1] == '\0');
  }
}

void getValue(KelDBC_Handle handle) {
  const auto value = buffer(kValueBuffer);
  std::int32_t type = 99;
  const std::int32_t result = KelDBC_GetValue(handle, kStatement, 1, 1, &type, value.get());
  // GetValue may give -1, 0 or 1, and its type must be valid for 0 as well as for 1.
  check(result >= -1 && result <= 1);
  if (result >= 0)
    check(keldbc::sqltype::isValueType(type));
  // Only text values are required to be terminated at the buffer's last byte.
  if (result == 1 && isText(type))
    check(value[kValueBuffer - 1] == '\0');
}

} // namespace

void check(bool ok) {
  if (!ok)
    std::abort();
}

void KELDBC_CALL onError(const char *sqlState, const char *message, std::int32_t) {
  check(sqlState != nullptr && message != nullptr);
  // Because of volatile, the strlen calls stay in, so both texts are read to their ends.
  volatile std::size_t lengths = std::strlen(sqlState) + std::strlen(message);
  (void)lengths;
}

void drainErrors() {
  char state[6];
  char text[64];
  std::int32_t native = 0;
  // The loop runs 65 rounds; the last one can only pass by finding the queue empty.
  for (int i = 0; i <= kMaxQueued; ++i) {
    const std::int32_t length = KelDBC_GetError(state, text, sizeof text, &native);
    if (length == 0) {
      // An empty queue reports length 0 together with state "00000" and an empty text.
      check(std::strcmp(state, "00000") == 0 && text[0] == '\0');
      return;
    }
    // length is the full message length, while text keeps at most 63 characters; a length of 100
    // gives kept 63.
    const std::size_t kept = static_cast<std::size_t>(length) < sizeof text - 1
                                 ? static_cast<std::size_t>(length)
                                 : sizeof text - 1;
    check(length > 0 && std::strlen(state) == 5 && std::strlen(text) == kept);
  }
  check(false); // more than the queue can hold
}

void runExport(KelDBC_Handle handle, std::uint8_t which) {
  // Only the low four bits choose the export; 0x2F gives 15 and so reaches the default case.
  switch (which & 15) {
  case 0:
    // The result is left unchecked because any statement id is a valid answer.
    KelDBC_CreateStm(handle); // any statement id
    break;
  case 1:
    check(isFlag(KelDBC_DeleteStm(handle, kStatement)));
    break;
  case 2:
    check(isFlag(KelDBC_CloseCursor(handle, kStatement)));
    break;
  case 3:
    check(isFlag(KelDBC_SetCursorName(handle, kStatement, "C1")));
    break;
  case 4:
    getCursorName(handle);
    break;
  case 5:
    check(isFlag(KelDBC_Prepare(handle, kStatement, "SELECT A FROM T")));
    break;
  case 6:
    check(isFlag(KelDBC_Execute(handle, kStatement)));
    break;
  case 7:
    check(isFlag(KelDBC_ExecDirect(handle, kStatement, "SELECT A FROM T")));
    break;
  case 8:
    check(isFlag(KelDBC_BindParam(handle, kStatement, "7")));
    break;
  case 9:
    // The row count is left unchecked, since any count is a valid answer.
    KelDBC_RowCount(handle, kStatement); // any count
    break;
  case 10:
    check(KelDBC_ColCount(handle, kStatement) >= -1);
    break;
  case 11:
    check(KelDBC_CursorNext(handle, kStatement) >= -1);
    break;
  case 12:
    getColAttr(handle);
    break;
  case 13:
    getValue(handle);
    break;
  case 14:
    check(isFlag(KelDBC_SelTables(handle, kStatement)));
    break;
  default:
    check(isFlag(KelDBC_SelColumns(handle, kStatement, "T1")));
    break;
  }
}

} // namespace kel::fuzz
