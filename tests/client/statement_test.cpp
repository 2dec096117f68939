// Statement and cursor exports: the request each one sends, its argument
// checks, and the result it derives from the server's final value.
#include "client_fixture.h"
#include "messages.h"

#include <cstring>
#include <functional>

namespace {

using namespace kel::test;
using namespace keldbc;

using Call = std::function<std::int32_t(KelDBC_Handle)>;

// Every test here inherits ClientTest's scripted peer, connectWith and drainErrors.
class StatementTest : public ClientTest {};

TEST_F(StatementTest, EachExportSendsItsRequestShape) {
  struct Case {
    const char *name;
    Call call;
    std::uint16_t opcode;
    std::uint16_t length;
    Bytes payload; // from offset 12
  };
  // Text goes out followed by four zero bytes, so "SELECT 1" fills 12 bytes and the request is 12
  // + 12 = 24; "c1" gives 2 + 4 bytes and length 18, and "" gives only the four zeros, length 16.
  const Bytes select1{'S', 'E', 'L', 'E', 'C', 'T', ' ', '1', 0, 0, 0, 0};
  // CreateStm's 8-byte request is shorter than kHeaderSize, so the loop skips its value and
  // payload checks; every other request carries statement 7 as its value.
  const Case cases[] = {
      {"CreateStm", [](KelDBC_Handle h) { return KelDBC_CreateStm(h); }, DBC_CREATE_STM, 8, {}},
      {"DeleteStm", [](KelDBC_Handle h) { return KelDBC_DeleteStm(h, 7); }, DBC_DELETE_STM, 12, {}},
      {"CloseCursor", [](KelDBC_Handle h) { return KelDBC_CloseCursor(h, 7); }, DBC_CLOSE_CURSOR, 12, {}},
      {"Execute", [](KelDBC_Handle h) { return KelDBC_Execute(h, 7); }, DBC_EXECUTE, 12, {}},
      {"RowCount", [](KelDBC_Handle h) { return KelDBC_RowCount(h, 7); }, DBC_ROW_COUNT, 12, {}},
      {"ColCount", [](KelDBC_Handle h) { return KelDBC_ColCount(h, 7); }, DBC_COL_COUNT, 12, {}},
      {"CursorNext", [](KelDBC_Handle h) { return KelDBC_CursorNext(h, 7); }, DBC_CURSOR_NEXT, 12, {}},
      {"GetCursorName", [](KelDBC_Handle h) { char n[33]; return KelDBC_GetCursorName(h, 7, n); },
       DBC_GET_CURSOR_NAME, 12, {}},
      {"Prepare", [](KelDBC_Handle h) { return KelDBC_Prepare(h, 7, "SELECT 1"); }, DBC_PREPARE, 24, select1},
      {"ExecDirect", [](KelDBC_Handle h) { return KelDBC_ExecDirect(h, 7, "SELECT 1"); },
       DBC_EXEC_DIRECT, 24, select1},
      {"BindParam", [](KelDBC_Handle h) { return KelDBC_BindParam(h, 7, "SELECT 1"); },
       DBC_BIND_PARAM, 24, select1},
      {"SetCursorName", [](KelDBC_Handle h) { return KelDBC_SetCursorName(h, 7, "c1"); },
       DBC_SET_CURSOR_NAME, 18, {'c', '1', 0, 0, 0, 0}},
      {"BindParam empty", [](KelDBC_Handle h) { return KelDBC_BindParam(h, 7, ""); },
       DBC_BIND_PARAM, 16, {0, 0, 0, 0}},
  };
  for (const Case &k : cases) {
    // Each case gets a fresh connection whose script takes one request and answers done(1).
    KelDBC_Handle h = connectWith({receive(), done(1)});
    k.call(h);
    // The last recorded request is the one the export sent; the connect request comes before it.
    const ReceivedRequest r = peer.request(peer.requestCount() - 1);
    EXPECT_EQ(r.opcode, k.opcode) << k.name;
    EXPECT_EQ(r.length, k.length) << k.name;
    // Comparing the bytes received with the header's length field shows the declared length
    // matches what was actually sent.
    EXPECT_EQ(r.bytes.size(), k.length) << k.name;
    if (k.length >= kHeaderSize) {
      EXPECT_EQ(r.value(), 7) << k.name;
      EXPECT_EQ(r.from(kHeaderSize), k.payload) << k.name;
    }
    // Each case closes its connection and finishes the peer's script before the next one starts.
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(StatementTest, ResultsAreDerivedFromTheFinalValue) {
  struct Case { const char *name; Call call; std::int32_t value; std::int32_t result; };
  const Call rowCount = [](KelDBC_Handle h) { return KelDBC_RowCount(h, 1); };
  const Call colCount = [](KelDBC_Handle h) { return KelDBC_ColCount(h, 1); };
  const Call next = [](KelDBC_Handle h) { return KelDBC_CursorNext(h, 1); };
  const Call create = [](KelDBC_Handle h) { return KelDBC_CreateStm(h); };
  const Call execute = [](KelDBC_Handle h) { return KelDBC_Execute(h, 1); };
  const Call prepare = [](KelDBC_Handle h) { return KelDBC_Prepare(h, 1, "x"); };
  // RowCount and CreateStm pass the value through, negatives included. ColCount and CursorNext
  // turn any negative into -1 and keep the rest, so INT_MIN, spelled as -2147483647 - 1 to stay an
  // int literal, gives -1. Execute and Prepare turn any nonzero value into 1.
  const Case cases[] = {
      {"RowCount", rowCount, 1234, 1234},  {"RowCount", rowCount, -1, -1},
      {"RowCount", rowCount, -5, -5},      {"ColCount", colCount, 0, 0},
      {"ColCount", colCount, 12, 12},      {"ColCount", colCount, -3, -1},
      {"CursorNext", next, 99, 99},        {"CursorNext", next, -2147483647 - 1, -1},
      {"CreateStm", create, 17, 17},       {"CreateStm", create, 0, 0},
      {"CreateStm", create, -4, -4},       {"Execute", execute, 5, 1},
      {"Execute", execute, 0, 0},          {"Prepare", prepare, -1, 1},
  };
  for (const Case &k : cases) {
    KelDBC_Handle h = connectWith({receive(), done(k.value)});
    EXPECT_EQ(k.call(h), k.result) << k.name << " with value " << k.value;
    // A refusing value from the server adds no error of the library's own to the queue.
    EXPECT_TRUE(drainErrors().empty()) << "a refusing value queues nothing of the library's own";
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(StatementTest, FailedExchangeGivesTheFailureResult) {
  struct Case { const char *name; Call call; std::int32_t failure; };
  const Case cases[] = {
      {"RowCount", [](KelDBC_Handle h) { return KelDBC_RowCount(h, 1); }, -1},
      {"ColCount", [](KelDBC_Handle h) { return KelDBC_ColCount(h, 1); }, -1},
      {"CursorNext", [](KelDBC_Handle h) { return KelDBC_CursorNext(h, 1); }, -1},
      {"CreateStm", [](KelDBC_Handle h) { return KelDBC_CreateStm(h); }, 0},
      {"ExecDirect", [](KelDBC_Handle h) { return KelDBC_ExecDirect(h, 1, "x"); }, 0},
  };
  for (const Case &k : cases) {
    // The peer takes the request and then closes instead of answering. Count-style exports then
    // give -1, while CreateStm and ExecDirect give 0.
    KelDBC_Handle h = connectWith({receive(), closeConnection()});
    EXPECT_EQ(k.call(h), k.failure) << k.name;
    // Exactly one communication-link error is queued per failed exchange.
    EXPECT_EQ(drainErrors(), (std::vector<Error>{{"08S01", "Communication link failure", 0}}));
    // Disconnect returning 1 shows the handle is still known after the link failed.
    EXPECT_EQ(KelDBC_Disconnect(h), 1) << "the Connection stays listed";
    peer.finish();
  }
}

// A refused argument sends nothing: the next request the peer sees is the
// row count that follows.
TEST_F(StatementTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
  // 33 characters is one past the cursor-name limit and 4081 one past the text limit; the longest
  // accepted values appear in LongestTextsFillTheRequest.
  const std::string name32(32, 'c'), name33(33, 'c');
  const std::string text4081(4081, 't');
  struct Case { const char *name; Call call; Error error; };
  const Case cases[] = {
      {"null cursor name", [](KelDBC_Handle h) { return KelDBC_SetCursorName(h, 1, nullptr); },
       {"S1009", "NULL cursor name", 0}},
      {"empty cursor name", [](KelDBC_Handle h) { return KelDBC_SetCursorName(h, 1, ""); },
       {"S1090", "Empty cursor name", 0}},
      {"33-character cursor name", [&](KelDBC_Handle h) { return KelDBC_SetCursorName(h, 1, name33.c_str()); },
       {"34000", "Invalid cursor name", 0}},
      {"null name buffer", [](KelDBC_Handle h) { return KelDBC_GetCursorName(h, 1, nullptr); },
       {"S1090", "NULL buffer for the cursor name", 0}},
      {"null command", [](KelDBC_Handle h) { return KelDBC_Prepare(h, 1, nullptr); },
       {"S1009", "NULL command text", 0}},
      {"empty command", [](KelDBC_Handle h) { return KelDBC_ExecDirect(h, 1, ""); },
       {"S1090", "Empty command text", 0}},
      {"4081-character command", [&](KelDBC_Handle h) { return KelDBC_Prepare(h, 1, text4081.c_str()); },
       {"37000", "The command text is too long", 0}},
      {"4081-character parameter", [&](KelDBC_Handle h) { return KelDBC_BindParam(h, 1, text4081.c_str()); },
       {"37000", "The command text is too long", 0}},
      {"null parameter", [](KelDBC_Handle h) { return KelDBC_BindParam(h, 1, nullptr); },
       {"S1009", "NULL command text", 0}},
  };
  for (const Case &k : cases) {
    // The script holds a single done(3). The follow-up RowCount can get 3, with the connect as the
    // request just before it, only if the refused call sent nothing.
    KelDBC_Handle h = connectWith({receive(), done(3)});
    // Every refusal returns 0 and queues exactly one error whose state and text name the faulty
    // argument.
    EXPECT_EQ(k.call(h), 0) << k.name;
    EXPECT_EQ(drainErrors(), std::vector<Error>{k.error}) << k.name;
    EXPECT_EQ(KelDBC_RowCount(h, 1), 3);
    EXPECT_EQ(peer.request(peer.requestCount() - 1).opcode, DBC_ROW_COUNT) << k.name;
    EXPECT_EQ(peer.request(peer.requestCount() - 2).opcode, DBC_CONNECT) << k.name;
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

// A 32-character cursor name makes a 48-byte request (12 + 32 + 4). A 4080-character text makes
// 4096 bytes (12 + 4080 + 4), the largest request these exports accept.
TEST_F(StatementTest, LongestTextsFillTheRequest) {
  const std::string name32(32, 'c'), text4080(4080, 't');
  KelDBC_Handle h = connectWith({receive(), done(1), receive(), done(1), receive(), done(1)});
  EXPECT_EQ(KelDBC_SetCursorName(h, 1, name32.c_str()), 1);
  EXPECT_EQ(KelDBC_Prepare(h, 1, text4080.c_str()), 1);
  EXPECT_EQ(KelDBC_BindParam(h, 1, text4080.c_str()), 1);
  // Request 0 is the connect, so requests 1 to 3 are the three calls in order.
  EXPECT_EQ(peer.request(1).length, 48);
  EXPECT_EQ(peer.request(2).length, 4096);
  // The text read back at textRequest::kText is the full 4080 characters, not cut short.
  EXPECT_TRUE(peer.request(2).text(textRequest::kText) == text4080);
  EXPECT_EQ(peer.request(3).length, 4096);
}

// The handle is checked first. A bogus or null handle gives S1000 even alongside arguments that
// would be refused on their own, such as a null command or an empty cursor name, and only that one
// error is queued.
TEST_F(StatementTest, WrongHandleIsReportedBeforeAnyArgument) {
  int unlisted = 0;
  // The address of a local int is a handle that no connect ever returned.
  const auto bogus = reinterpret_cast<KelDBC_Handle>(&unlisted);
  const Error invalid{"S1000", "Invalid connection id", 0};
  EXPECT_EQ(KelDBC_Prepare(bogus, 1, nullptr), 0);
  EXPECT_EQ(drainErrors(), std::vector<Error>{invalid});
  EXPECT_EQ(KelDBC_RowCount(nullptr, 1), -1);
  EXPECT_EQ(drainErrors(), std::vector<Error>{invalid});
  EXPECT_EQ(KelDBC_CursorNext(bogus, 1), -1);
  EXPECT_EQ(drainErrors(), std::vector<Error>{invalid});
  EXPECT_EQ(KelDBC_Execute(nullptr, 1), 0);
  EXPECT_EQ(drainErrors(), std::vector<Error>{invalid});
  EXPECT_EQ(KelDBC_SetCursorName(bogus, 1, ""), 0);
  EXPECT_EQ(drainErrors(), std::vector<Error>{invalid});
}

TEST_F(StatementTest, CancelTouchesNothing) {
  // Cancel returns 1 for a null or unknown handle and any second argument, and queues nothing, so
  // the single error from this RowCount stays alone.
  KelDBC_RowCount(nullptr, 1); // leaves one error queued
  int unlisted = 0;
  EXPECT_EQ(KelDBC_Cancel(nullptr, 0), 1);
  EXPECT_EQ(KelDBC_Cancel(reinterpret_cast<KelDBC_Handle>(&unlisted), -1), 1);
  EXPECT_EQ(drainErrors().size(), 1u);
}

// Builds a reply payload from the name's bytes followed by zeros up to size.
Bytes namePayload(const std::string &name, std::size_t size) {
  Bytes payload(name.begin(), name.end());
  payload.resize(size, 0);
  return payload;
}

TEST_F(StatementTest, CursorNameIsCopiedWithinTheReplyAndTerminated) {
  struct Case { const char *name; std::int32_t value; Bytes payload; std::int32_t result; std::string stored; };
  const std::string n32(32, 'n');
  // The name is copied only as far as the reply holds, so a reply cut after 5 bytes still gives
  // "abcde" with result 1. An empty name or a reply without payload gives result 0.
  const Case cases[] = {
      {"32 characters", 1, namePayload(n32, 32), 1, n32},
      {"short name", 1, namePayload("SQL_CUR1", 32), 1, "SQL_CUR1"},
      {"empty name", 1, Bytes(32, 0), 0, ""},
      {"reply cut after 5 name bytes", 1, {'a', 'b', 'c', 'd', 'e'}, 1, "abcde"},
      {"reply without payload", 1, {}, 0, ""},
  };
  for (const Case &k : cases) {
    KelDBC_Handle h = connectWith({receive(), done(k.value, k.payload)});
    char buffer[40];
    // Filling with '#' exposes exactly which bytes the export wrote.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(KelDBC_GetCursorName(h, 1, buffer), k.result) << k.name;
    EXPECT_EQ(std::string(buffer), k.stored) << k.name;
    // Every byte from the name's end through index 32 must be zero, so the 33-byte name area is
    // fully terminated.
    for (int i = static_cast<int>(k.stored.size()); i < 33; ++i)
      ASSERT_EQ(buffer[i], 0) << k.name << ", byte " << i;
    // Byte 33 keeps its '#', showing the export writes at most 33 bytes.
    EXPECT_EQ(buffer[33], '#') << k.name << ": nothing past 33 bytes";
    EXPECT_TRUE(drainErrors().empty()) << k.name;
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(StatementTest, CursorNameBufferIsUntouchedWhenTheServerRefuses) {
  // The server refuses with value 0 while still sending a valid name payload.
  KelDBC_Handle h = connectWith({receive(), done(0, namePayload("c1", 32))});
  char buffer[33];
  std::memset(buffer, '#', sizeof buffer);
  // On refusal the buffer is not written at all, not even a terminator, so callers cannot count on
  // an empty string.
  EXPECT_EQ(KelDBC_GetCursorName(h, 1, buffer), 0);
  for (char c : buffer)
    ASSERT_EQ(c, '#');
}

} // namespace
