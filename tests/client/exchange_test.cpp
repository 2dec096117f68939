// One request and its replies: request ids, error replies, the final reply.
#include "client_fixture.h"
#include "connection.h"
#include "messages.h"

namespace {

using namespace kel::test;
using namespace keldbc;

class ExchangeTest : public ClientTest {
protected:
  Connection *open(const Script &rest) {
    // Tests reach into the Connection behind the handle to set its counter and to call exchange
    // directly.
    return reinterpret_cast<Connection *>(connectWith(rest));
  }
  // Runs a plain request; 1 with the final value stored, or 0.
  static int run(Connection *connection, std::int32_t *value) {
    std::uint8_t message[kMessageBufferSize];
    buildPlainRequest(message, DBC_EXECUTE, 9);
    // exchange sets its own request id, so this value must not reach the peer.
    setHeaderField(message, offset::kRequestId, 0xABCD); // overwritten
    if (!connection->exchange(message))
      return 0;
    *value = finalValue(message);
    return 1;
  }
};

TEST_F(ExchangeTest, RequestIdsFollowTheCounterAndWrapAt65535) {
  Connection *c = open({receive(), done(1), receive(), done(1)});
  const std::uint16_t loginId = peer.request(0).requestId;
  // With the counter at 65535, the next request goes out as 0 and the one after as 1.
  c->requestCounter = 65535;
  std::int32_t value;
  ASSERT_EQ(run(c, &value), 1);
  ASSERT_EQ(run(c, &value), 1);
  KelDBC_Stop();
  peer.finish();
  EXPECT_LE(loginId, 32768) << "the counter starts from 0-32767 and the login adds 1";
  EXPECT_EQ(peer.request(1).requestId, 0);
  EXPECT_EQ(peer.request(2).requestId, 1);
}

TEST_F(ExchangeTest, OnlyErrorRepliesToThisRequestAreQueued) {
  // Of the four replies, only the error carrying this request's id is queued; the error for
  // lastRequestId - 1 and the kind-7 reply are passed over, and done(0x2A) ends the exchange with
  // 42.
  Connection *c = open({receive(), error("42S02", "no such table", -2),
                        [](PeerSession &s) {
                          return writeAll(s.socket, wireReply(REPLY_ERROR,
                                                              static_cast<std::uint16_t>(s.lastRequestId - 1), 5,
                                                              {'H', 'Y', '0', '0', '0', 0, 'o', 'l', 'd', 0})
                                                        .data(), 22);
                        },
                        reply(7, 0, {1, 2, 3}), done(0x2A)});
  std::int32_t value = 0;
  EXPECT_EQ(run(c, &value), 1);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"42S02", "no such table", -2}}));
}

TEST_F(ExchangeTest, FinalReplyEndsTheExchangeWhateverItsRequestId) {
  // A final reply with an id that matches no request still ends the exchange and gives its value.
  Connection *c = open({receive(), replyWithId(12345, REPLY_DONE, -7)});
  std::int32_t value = 0;
  EXPECT_EQ(run(c, &value), 1);
  EXPECT_EQ(value, -7);
}

TEST_F(ExchangeTest, TimeoutAfterErrorRepliesQueuesThemThenTheTimeout) {
  // After both error replies the peer goes silent, so both are queued in order, followed by the
  // timeout, and run returns 0.
  Connection *c = open({receive(), error("01000", "first", 1), error("01001", "second", 2)});
  KelDBC_SetTimeout(2, 2, 1);
  std::int32_t value;
  EXPECT_EQ(run(c, &value), 0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"01000", "first", 1},
                                               {"01001", "second", 2},
                                               {"S1T00", "Timeout expired", 0}}));
}

// Error replies that end early are read within their length only: the
// SQLSTATE or message is cut where the reply ends (and dropped when that
// leaves an SQLSTATE that is not 5 characters or an empty message).
TEST_F(ExchangeTest, ShortOrUnterminatedErrorRepliesAreReadWithinTheirLength) {
  struct Case { Bytes payload; std::vector<Error> queued; };
  // The native code is 3 throughout; for example, "42000\0ab" with no closing zero gives the
  // message "ab" cut at the reply's end, and anything after the message's zero is ignored.
  const Case cases[] = {
      {{}, {}},
      {{'4', '2', '0'}, {}},
      {{'4', '2', '0', '0', '0', 0}, {}},
      {{'4', '2', '0', '0', '0', 0, 'a', 'b'}, {{"42000", "ab", 3}}},
      {{'4', '2', '0', '0', '0', 'X', 'a', 'b'}, {}},
      {{'4', '2', '0', '0', '0', 0, 'a', 'b', 0, 'c'}, {{"42000", "ab", 3}}},
  };
  for (const Case &k : cases) {
    Connection *c = open({receive(), reply(REPLY_ERROR, 3, k.payload), done(1)});
    std::int32_t value;
    EXPECT_EQ(run(c, &value), 1);
    EXPECT_EQ(drainErrors(), k.queued) << "payload of " << k.payload.size() << " bytes";
    KelDBC_Stop();
    peer.finish();
  }
}

std::vector<Error> delivered;
// Records each error passed to the callback during the test.
void KELDBC_CALL deliver(const char *sqlState, const char *message, std::int32_t nativeCode) {
  delivered.push_back({sqlState, message, nativeCode});
}

// The SQLSTATE is the whole text up to its zero byte. One that is not five
// characters long is handed over as it is: no callback, and it is dropped;
// a callback receives it whole, never cut to five characters.
TEST_F(ExchangeTest, AnSqlStateOfAnotherLengthIsHandedOverWhole) {
  struct Case {
    const char *label;
    Bytes payload; // from byte 12
    Error handed;
    bool queued;
  };
  const Case cases[] = {
      {"five characters", {'4', '2', '0', '0', '0', 0, 'a', 'b', 0}, {"42000", "ab", 3}, true},
      {"six characters", {'4', '2', '0', '0', '0', '1', 0, 'a', 'b', 0}, {"420001", "", 3}, false},
      {"running on into the message",
       {'4', '2', '0', '0', '0', 'X', 'a', 'b', 0},
       {"42000Xab", "ab", 3},
       false},
      {"running on to the reply's end",
       {'4', '2', '0', '0', '0', 'X', 'a', 'b'},
       {"42000Xab", "ab", 3},
       false},
      {"two characters", {'4', '2', 0, '0', '0', 0, 'a', 'b', 0}, {"42", "ab", 3}, false},
      {"empty", {0, '2', '0', '0', '0', 0, 'a', 'b', 0}, {"", "ab", 3}, false},
  };
  for (const bool callback : {false, true}) {
    for (const Case &k : cases) {
      const std::string label = std::string(k.label) + (callback ? ", callback" : ", queue");
      delivered.clear();
      // Each case runs in both modes; SetTimeout also empties the queue before the case starts.
      ASSERT_EQ(KelDBC_Init(callback ? deliver : nullptr), 1);
      KelDBC_SetTimeout(2, 2, 2);
      Connection *c = open({receive(), reply(REPLY_ERROR, 3, k.payload), done(1)});
      std::int32_t value;
      EXPECT_EQ(run(c, &value), 1) << label;
      if (callback) {
        EXPECT_EQ(delivered, std::vector<Error>{k.handed}) << label;
        EXPECT_EQ(drainErrors(), std::vector<Error>{}) << label;
      } else {
        EXPECT_EQ(drainErrors(), k.queued ? std::vector<Error>{k.handed} : std::vector<Error>{})
            << label;
      }
      KelDBC_Stop();
      peer.finish();
    }
  }
  // Returns to queueing mode so later tests do not call deliver.
  KelDBC_Init(nullptr);
}

TEST_F(ExchangeTest, LongestErrorMessageArrivesWhole) {
  // The longest reply is 1024 bytes; after 12 header bytes, 6 for the SQLSTATE and its zero, and 1
  // for the message's zero, 1005 characters are left.
  const std::string text(1024 - 19, 'm');
  Connection *c = open({receive(), error("HY000", text.c_str(), 0), done(1)});
  std::int32_t value;
  EXPECT_EQ(run(c, &value), 1);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"HY000", text, 0}}));
}

} // namespace
