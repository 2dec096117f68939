// Requests kelserver cannot parse end their own connection, and only it.
#include "raw_client.h"
#include "server_process.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>

namespace kelserver::test {
namespace {

using namespace keldbc;

// A request in wire form, body from byte 8, scrambled as sent; then magic
// and length overwritten with the values given.
Bytes forgedRequest(std::uint16_t magic, std::uint16_t length, std::uint16_t opcode,
                    const Bytes &body) {
  // Request id 9 is what the answered cases expect in their error reply. Magic and length are
  // overwritten after the message is built, so the header can claim a length the body does not
  // have.
  Bytes message = kel::wire::wireRequest(opcode, 9, body);
  storeBE16(message.data() + offset::kMagic, magic);
  storeBE16(message.data() + offset::kLength, length);
  return message;
}

// Builds a message whose header length equals its real size. For example, sized(DBC_PREPARE, 100,
// 'a') has 100 - kMinRequestSize body bytes of 'a' with no terminating zero. length must be at
// least kMinRequestSize, since the subtraction is unsigned.
Bytes sized(std::uint16_t opcode, std::size_t length, std::uint8_t fill) {
  return forgedRequest(kMagic, static_cast<std::uint16_t>(length), opcode,
                       Bytes(length - kMinRequestSize, fill));
}

// Cases with answered false are closed with no reply at all.
struct MalformedCase {
  const char *name;
  Bytes bytes;
  bool loggedIn;     // sent after a login
  bool answered;     // an error reply and REPLY_DONE come before the close
};

class MalformedRequestTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.started()) << server.log(); }

  void logIn(RawClient &client) {
    const RawExchange login = logInAsTester(client, server.port());
    ASSERT_TRUE(login.complete);
    ASSERT_NE(login.done.value, 0);
  }

  // Another client logs in and runs a statement.
  void expectServing() {
    // A fresh client, so a statement it runs proves the server still accepts connections and
    // serves them after the malformed request.
    RawClient other;
    logIn(other);
    const std::int32_t id = createStatement(other);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(execDirect(other, id, "SELECT 1"));
  }

  // A one-second request timeout, which HeaderThenSilence measures against.
  ServerProcess server{{"--request-timeout", "1"}};
};

TEST_F(MalformedRequestTest, EndsOnlyItsOwnConnection) {
  // Faults in the header, such as bad magic or a length below 8, above 4096 or at 0x8000, are
  // closed without a reply. Faults in a body of acceptable length get 08S01 for request 9, then
  // DONE.
  const MalformedCase cases[] = {
      {"bad magic", forgedRequest(0x0DBD, 12, DBC_EXECUTE, Bytes(4, 0)), false, false},
      {"length below 8", forgedRequest(kMagic, 7, DBC_EXECUTE, Bytes(4, 0)), false, false},
      {"length above 4096", sized(DBC_PREPARE, 4097, 'a'), true, false},
      {"length 32768", forgedRequest(kMagic, 0x8000, DBC_EXECUTE, Bytes(4, 0)), false, false},
      {"unterminated text", sized(DBC_PREPARE, 100, 'a'), true, true},
      {"unterminated login text", sized(DBC_CONNECT, 40, 'a'), false, true},
      {"unknown opcode", sized(17, 12, 0), true, true},
      {"value request too short", sized(DBC_GET_VALUE, 16, 0), true, true},
      {"plain request too short", sized(DBC_EXECUTE, 10, 0), true, true},
  };
  // Each case uses a new client, and expectServing runs after every one, so each close is shown to
  // touch only its own connection.
  for (const MalformedCase &c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client;
    if (c.loggedIn)
      logIn(client);
    else
      ASSERT_TRUE(client.connect(server.port()));
    ASSERT_TRUE(client.sendRaw(c.bytes));
    if (c.answered) {
      RawReply error, done;
      ASSERT_TRUE(client.receive(&error));
      EXPECT_EQ(error.kind, REPLY_ERROR);
      EXPECT_EQ(error.sqlState(), "08S01");
      EXPECT_EQ(error.requestId, 9);
      ASSERT_TRUE(client.receive(&done));
      EXPECT_EQ(done.kind, REPLY_DONE);
    }
    EXPECT_TRUE(client.closedByServer());
    expectServing();
  }
  EXPECT_TRUE(server.running());
  EXPECT_NE(server.log().find("bad magic"), std::string::npos);
}

TEST_F(MalformedRequestTest, HeaderThenSilenceTimesOutWhileOthersAreServed) {
  RawClient silent;
  logIn(silent);
  Bytes request = sized(DBC_PREPARE, 100, 'a');
  // The header claims 100 bytes, but only 12 are sent, so the server waits for the other 88 until
  // its request timeout ends the connection.
  request.resize(12);
  ASSERT_TRUE(silent.sendRaw(request));
  const auto start = std::chrono::steady_clock::now();
  expectServing();
  EXPECT_TRUE(silent.closedByServer(5000));
  const auto waited = std::chrono::steady_clock::now() - start;
  // 900 ms rather than the full second leaves slack for timing around the one-second timeout.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_NE(server.log().find("request timeout"), std::string::npos);
}

} // namespace
} // namespace kelserver::test
