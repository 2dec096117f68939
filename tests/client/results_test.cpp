// Column descriptions and values: requests, the checks on what the server
// returns, and the decoding of every type into host form.
#include "client_fixture.h"
#include "messages.h"
#include "wire_values.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace kel::test;
using namespace keldbc;

// A column description payload: type, number1, number2, code1, code2, then
// the texts each with its terminator.
Bytes description(std::int8_t type, std::int8_t n1, std::int8_t n2, std::int8_t c1, std::int8_t c2,
                  std::initializer_list<std::string> texts = {"NAME", "TABLE", "VARCHAR"}) {
  // Each signed field is cast to a byte, so -7 goes out as 0xF9 and -128 as 0x80.
  Bytes b{static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(n1),
          static_cast<std::uint8_t>(n2), static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c2)};
  for (const std::string &t : texts) {
    b.insert(b.end(), t.begin(), t.end());
    // Each text goes out with its own terminator.
    b.push_back(0);
  }
  return b;
}

struct Attributes {
  // Texts are prefilled with '#' and numbers with 99, so any output the library does not write
  // stays visible.
  char text1[33], text2[33], text3[33];
  std::int32_t code1 = 99, code2 = 99, type = 99, number1 = 99, number2 = 99;
  Attributes() {
    std::memset(text1, '#', 33);
    std::memset(text2, '#', 33);
    std::memset(text3, '#', 33);
  }
  std::int32_t fetch(KelDBC_Handle h, std::int32_t column) {
    // Statement 4 and the given column are passed with every output pointer set.
    return KelDBC_GetColAttr(h, 4, column, text1, text2, text3, &code1, &code2, &type, &number1,
                             &number2);
  }
};

class ResultsTest : public ClientTest {};

TEST_F(ResultsTest, DescriptionRequestAndFieldsInTheirOrder) {
  // The peer answers the request with reply value 1 and the description payload.
  KelDBC_Handle h = connectWith({receive(), done(1, description(-7, 10, 2, 1, 2))});
  Attributes a;
  EXPECT_EQ(a.fetch(h, 3), 1);
  const ReceivedRequest r = peer.request(1);
  EXPECT_EQ(r.opcode, DBC_GET_COL_ATTR);
  // 16 bytes are the 12-byte header, carrying the statement in its value field, plus the 4-byte
  // column number.
  EXPECT_EQ(r.length, 16);
  EXPECT_EQ(r.value(), 4);
  EXPECT_EQ(r.int32At(columnRequest::kColumn), 3);
  EXPECT_EQ(a.type, -7);
  EXPECT_EQ(a.number1, 10);
  EXPECT_EQ(a.number2, 2);
  EXPECT_EQ(a.code1, 1);
  EXPECT_EQ(a.code2, 2);
  EXPECT_STREQ(a.text1, "NAME");
  EXPECT_STREQ(a.text2, "TABLE");
  EXPECT_STREQ(a.text3, "VARCHAR");
  // "NAME" and its terminator fill bytes 0 to 4; bytes 5 to 32 must be zero as well, so the
  // library writes all 33.
  for (int i = 5; i < 33; ++i)
    ASSERT_EQ(a.text1[i], 0) << "all 33 bytes are written";
}

TEST_F(ResultsTest, LongFirstTextRunsOnIntoTheSecond) {
  // The forty characters split as follows: text1 gets the first 32 and character 33 ('6') is
  // dropped. text2 then reads "789ABCD" up to the long text's terminator, which leaves "T3" to
  // land in text3.
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  KelDBC_Handle h = connectWith({receive(), done(1, description(12, 0, 0, 0, 0, {forty, "T3"}))});
  Attributes a;
  EXPECT_EQ(a.fetch(h, 1), 1);
  EXPECT_EQ(std::string(a.text1), forty.substr(0, 32));
  EXPECT_EQ(std::string(a.text2), forty.substr(33)) << "from its 34th character";
  EXPECT_STREQ(a.text3, "T3");
}

TEST_F(ResultsTest, DescriptionsOutsideTheAcceptedRangesAreRefused) {
  struct Case { const char *name; Bytes payload; std::int32_t result; };
  // From these cases: types -7, -6 and 0 are accepted, while 11, 13 and -8 are refused. number1 of
  // -128, number2 of -1, code1 of 3 and code2 of -1 are refused. text1 must not be empty, but
  // text2 and text3 may be. A payload with no texts, or of only 2 bytes, is refused, while an
  // unterminated text1 is accepted.
  const Case cases[] = {
      {"BIT", description(-7, 1, 0, 0, 0), 1},
      {"TINYINT", description(-6, 3, 0, 2, 2), 1},
      {"type 0", description(0, 0, 0, 0, 0), 1},
      {"TIMESTAMP", description(11, 0, 0, 0, 0), 0},
      {"type 13", description(13, 0, 0, 0, 0), 0},
      {"type -8", description(-8, 0, 0, 0, 0), 0},
      {"number1 -128", description(4, -128, 0, 0, 0), 0},
      {"number2 -1", description(4, 0, -1, 0, 0), 0},
      {"code1 3", description(4, 0, 0, 3, 0), 0},
      {"code2 -1", description(4, 0, 0, 0, -1), 0},
      {"empty text1", description(4, 0, 0, 0, 0, {"", "T", "INTEGER"}), 0},
      {"empty text2 and text3", description(4, 0, 0, 0, 0, {"N", "", ""}), 1},
      {"reply without texts", description(4, 0, 0, 0, 0, {}), 0},
      {"reply of 14 bytes", {4, 0}, 0},
      {"text1 not terminated", {4, 0, 0, 0, 0, 'a', 'b'}, 1},
  };
  for (const Case &k : cases) {
    KelDBC_Handle h = connectWith({receive(), done(1, k.payload)});
    Attributes a;
    EXPECT_EQ(a.fetch(h, 1), k.result) << k.name;
    // A refused description queues exactly one S1000 error, and an accepted one queues none.
    const std::vector<Error> expected =
        k.result ? std::vector<Error>{} : std::vector<Error>{{"S1000", "Server has returned invalid data", 0}};
    EXPECT_EQ(drainErrors(), expected) << k.name;
    // Every case needs its own connection, so the peer's script is finished before the next
    // connectWith.
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(ResultsTest, RefusedDescriptionKeepsTheReceivedValues) {
  // The description is refused for its number1 of -128, yet the outputs already hold the received
  // values.
  KelDBC_Handle h = connectWith({receive(), done(1, description(4, -128, 5, 1, 0))});
  Attributes a;
  EXPECT_EQ(a.fetch(h, 1), 0);
  EXPECT_EQ(a.number1, -128);
  EXPECT_EQ(a.number2, 5);
  EXPECT_EQ(a.type, 4);
  EXPECT_STREQ(a.text1, "NAME");
}

TEST_F(ResultsTest, DescriptionArgumentsAndRefusingValue) {
  KelDBC_Handle h = connectWith({receive(), done(0, description(4, 0, 0, 0, 0))});
  Attributes a;
  // Column 0 is refused with S1002.
  EXPECT_EQ(a.fetch(h, 0), 0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1002", "Invalid column number", 0}}));
  // A null text3 is refused with S1090 here, whereas GetValue uses S1000 for the same text.
  EXPECT_EQ(KelDBC_GetColAttr(h, 1, 1, a.text1, a.text2, nullptr, &a.code1, &a.code2, &a.type,
                              &a.number1, &a.number2), 0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1090", "NULL buffer(s) for results", 0}}));
  // A reply value of 0 makes the call return 0 with no error queued and no output stored.
  EXPECT_EQ(a.fetch(h, 1), 0);
  EXPECT_TRUE(drainErrors().empty());
  EXPECT_EQ(a.type, 99) << "nothing is stored for a refusing value";
}

// ---- Values ---------------------------------------------------------------

// The value payload with its three spare bytes not zero: the library must
// not look at them.
Bytes valuePayload(std::int8_t type, const Bytes &data) {
  // The value data starts at valueReply::kData, counted here from the end of the header; every
  // byte before it except the type byte stays 0xAA.
  constexpr std::size_t kData = valueReply::kData - kHeaderSize;
  Bytes b(kData + data.size(), 0xAA);
  b[valueReply::kType - kHeaderSize] = static_cast<std::uint8_t>(type);
  std::copy(data.begin(), data.end(), b.begin() + kData);
  return b;
}

struct Fetched {
  std::int32_t result = 99;
  std::int32_t type = 99;
  // 300 bytes hold a 255-character text and its terminator with room to spare, and the 0xEE fill
  // shows where writing stopped.
  std::uint8_t buffer[300];
  std::vector<Error> errors;
};

class ValueTest : public ClientTest {
protected:
  // Statement 9 is fixed. Each call opens a fresh connection, fetches one value and finishes the
  // peer's script.
  Fetched fetch(std::int32_t value, const Bytes &payload, std::int32_t row = 2, std::int32_t column = 3) {
    KelDBC_Handle h = connectWith({receive(), done(value, payload)});
    Fetched f;
    std::memset(f.buffer, 0xEE, sizeof f.buffer);
    f.result = KelDBC_GetValue(h, 9, row, column, &f.type, f.buffer);
    f.errors = drainErrors();
    KelDBC_Disconnect(h);
    peer.finish();
    return f;
  }
  template <typename T> static T as(const Fetched &f) {
    T v;
    std::memcpy(&v, f.buffer, sizeof v);
    return v;
  }
};

TEST_F(ValueTest, RequestCarriesStatementRowAndColumn) {
  fetch(1, valuePayload(4, {0, 0, 0, 1}), 77, 5);
  const ReceivedRequest r = peer.request(1);
  EXPECT_EQ(r.opcode, DBC_GET_VALUE);
  // 20 bytes are the 12-byte header, carrying the statement as its value, plus row and column of 4
  // bytes each.
  EXPECT_EQ(r.length, 20);
  EXPECT_EQ(r.value(), 9);
  EXPECT_EQ(r.int32At(valueRequest::kRow), 77);
  EXPECT_EQ(r.int32At(valueRequest::kColumn), 5);
}

TEST_F(ValueTest, EveryTypeIsDecodedIntoHostForm) {
  using kel::wire::hostBytes, kel::wire::hostFields, kel::wire::hostText;
  const Bytes textOnWire = {'1', '2', '.', '5', 0, 'x'};
  const Bytes pi = {0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
  struct Case {
    std::string name;
    std::int8_t type;
    Bytes wire;
    Bytes host; // exactly what is written, nothing beyond
  };
  // The values the server's tests encode, and some only a server of
  // another make would send.
  std::vector<Case> cases;
  // For each value, the shared table supplies its SQL type, its wire bytes and the exact host
  // bytes expected.
  for (const kel::wire::WireValue &v : kel::wire::wireValues())
    cases.push_back({std::string(v.declared) + " " + v.expression, v.sqlType, v.wire, v.host});
  // In the extra cases, FLOAT and DOUBLE take the same eight wire bytes to the same host double.
  // TIME is three big-endian 16-bit fields, so 00 17, 00 3B and 00 3A give 23, 59 and 58. A
  // TINYINT byte is copied unchanged, and text types stop at the terminator, leaving the trailing
  // 'x' out.
  const Case more[] = {
      {"FLOAT -pi", 6, pi, hostBytes(-3.141592653589793)},
      {"DOUBLE -pi", 8, pi, hostBytes(-3.141592653589793)},
      {"TIME 23:59:58", 10, {0x00, 0x17, 0x00, 0x3B, 0x00, 0x3A}, hostFields(23, 59, 58)},
      {"TINYINT -2", -6, {0xFE}, {0xFE}},
      {"CHAR past its terminator", 1, textOnWire, hostText("12.5")},
      {"NUMERIC past its terminator", 2, textOnWire, hostText("12.5")},
      {"DECIMAL past its terminator", 3, textOnWire, hostText("12.5")},
      {"VARCHAR past its terminator", 12, textOnWire, hostText("12.5")},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Fetched f = fetch(1, valuePayload(c.type, c.wire));
    EXPECT_EQ(f.result, 1);
    EXPECT_EQ(f.type, c.type);
    // Exactly host.size() bytes are compared, and the byte after them must still hold the 0xEE
    // fill.
    EXPECT_EQ(Bytes(f.buffer, f.buffer + c.host.size()), c.host);
    EXPECT_EQ(f.buffer[c.host.size()], 0xEE) << "nothing is written beyond the value";
  }
}

TEST_F(ValueTest, LongTextIsCutTo255Characters) {
  // The payload is 300 characters plus a terminator; the host copy keeps 255 of them and puts its
  // terminator at index 255.
  Bytes text(300, 'v');
  text.push_back(0);
  const Fetched f = fetch(1, valuePayload(12, text));
  EXPECT_EQ(f.result, 1);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(f.buffer)), 255u);
  EXPECT_EQ(f.buffer[255], 0);
}

TEST_F(ValueTest, TextWithoutTerminatorEndsWithTheReply) {
  // With no terminator in the reply, the text ends where the reply does, and a terminator is still
  // written after "abc".
  const Fetched f = fetch(1, valuePayload(1, {'a', 'b', 'c'}));
  EXPECT_EQ(f.result, 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(f.buffer), "abc");
}

TEST_F(ValueTest, TypeZeroStoresNothing) {
  // For type 0 the call succeeds and reports the type but writes no value.
  const Fetched f = fetch(1, valuePayload(0, {1, 2, 3, 4}));
  EXPECT_EQ(f.result, 1);
  EXPECT_EQ(f.type, 0);
  EXPECT_EQ(f.buffer[0], 0xEE);
}

TEST_F(ValueTest, NoValueLeavesTheBufferUntouched) {
  // A reply value of 0 still stores the type, 4 here, but leaves the buffer alone and queues no
  // error.
  const Fetched f = fetch(0, valuePayload(4, {0, 0, 0, 1}));
  EXPECT_EQ(f.result, 0);
  EXPECT_EQ(f.type, 4);
  EXPECT_EQ(f.buffer[0], 0xEE);
  EXPECT_TRUE(f.errors.empty());
}

TEST_F(ValueTest, RefusedTypesAndShortRepliesAreInvalidData) {
  struct Case { const char *name; std::int32_t value; Bytes payload; std::int32_t type; };
  // Each case returns -1 with one S1000 error and an untouched buffer. The type is still stored
  // whenever the payload carries one, so only the empty payload leaves 99. Short data is judged by
  // the type: 2 bytes for INTEGER, 4 for DOUBLE and 5 for DATE are too few. TIMESTAMP is refused
  // even with reply value 0.
  const Case cases[] = {
      {"BIT", 1, valuePayload(-7, {1}), -7},
      {"TIMESTAMP", 1, valuePayload(11, Bytes(16, 0)), 11},
      {"TIMESTAMP without value", 0, valuePayload(11, {}), 11},
      {"type 13", 1, valuePayload(13, {0}), 13},
      {"INTEGER cut short", 1, valuePayload(4, {0, 0}), 4},
      {"DOUBLE cut short", 1, valuePayload(8, {0, 0, 0, 0}), 8},
      {"DATE cut short", 1, valuePayload(9, {0, 0, 0, 0, 0}), 9},
      {"TINYINT without its byte", 1, valuePayload(-6, {}), -6},
      {"no type byte", 1, {}, 99},
  };
  for (const Case &k : cases) {
    const Fetched f = fetch(k.value, k.payload);
    EXPECT_EQ(f.result, -1) << k.name;
    EXPECT_EQ(f.type, k.type) << k.name;
    EXPECT_EQ(f.buffer[0], 0xEE) << k.name;
    EXPECT_EQ(f.errors, (std::vector<Error>{{"S1000", "Server has returned invalid data", 0}}))
        << k.name;
  }
}

TEST_F(ValueTest, NegativeValueIsAFailureWithoutAnErrorOfItsOwn) {
  // A negative reply value returns -1, stores no type and queues no error from the library.
  const Fetched f = fetch(-1, valuePayload(4, {0, 0, 0, 1}));
  EXPECT_EQ(f.result, -1);
  EXPECT_EQ(f.type, 99);
  EXPECT_TRUE(f.errors.empty());
}

TEST_F(ValueTest, ArgumentsAreCheckedInOrder) {
  std::int32_t type;
  char buffer[256];
  KelDBC_Handle h = connectWith();
  struct Case { std::int32_t row, column; bool nullType; Error error; };
  // These cases fix the order of checks: row 0 is reported before column 0, and a row of -1 before
  // a null type pointer. A column of 0 comes before a null type, and a null type with a valid row
  // and column gives the buffer error.
  const Case cases[] = {
      {0, 0, false, {"S1000", "Invalid row id", 0}},
      {-1, 1, true, {"S1000", "Invalid row id", 0}},
      {1, 0, true, {"S1002", "Invalid column number", 0}},
      {1, 1, true, {"S1000", "NULL buffer(s) for results", 0}},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(KelDBC_GetValue(h, 1, k.row, k.column, k.nullType ? nullptr : &type, buffer), -1);
    EXPECT_EQ(drainErrors(), std::vector<Error>{k.error});
  }
  // A null buffer gives the same error as a null type pointer.
  EXPECT_EQ(KelDBC_GetValue(h, 1, 1, 1, &type, nullptr), -1);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1000", "NULL buffer(s) for results", 0}}));
  // A null handle is reported first, ahead of the bad row, column and null pointers.
  EXPECT_EQ(KelDBC_GetValue(nullptr, 1, 0, 0, nullptr, nullptr), -1);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1000", "Invalid connection id", 0}}));
}

} // namespace
