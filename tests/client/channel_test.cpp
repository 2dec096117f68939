// The server channel against a scripted peer: opening, sending and
// receiving whole Messages within the timeouts.
#include "client_fixture.h"
#include "connection.h"
#include "messages.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace kel::test;
using namespace keldbc;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reply bytes with a chosen header, scrambled as a real reply would be.
Bytes replyWithHeader(std::uint16_t magic, std::uint16_t length, std::size_t size) {
  Bytes bytes = wireReply(REPLY_DONE, 0, 1, Bytes(size > 12 ? size - 12 : 0, 'x'));
  storeBE16(bytes.data() + offset::kMagic, magic);
  storeBE16(bytes.data() + offset::kLength, length);
  return bytes;
}

class ChannelTest : public ClientTest {
protected:
  // Runs one plain request on the connection through exchange; the final
  // value, or nothing when the exchange failed.
  static int rowCount(KelDBC_Handle handle, std::int32_t *value) {
    std::uint8_t message[kMessageBufferSize];
    buildPlainRequest(message, DBC_ROW_COUNT, 1);
    auto *connection = reinterpret_cast<Connection *>(handle);
    if (!connection->exchange(message))
      return 0;
    *value = finalValue(message);
    return 1;
  }
};

TEST_F(ChannelTest, InvalidPortIsRefusedBeforeAnyConnect) {
  for (const char *server : {"127.0.0.1:1025", "127.0.0.1:", ":", "127.0.0.1:5002"}) {
    EXPECT_EQ(KelDBC_Connect(server, 1, "DB1", "here", "u", "", 0), nullptr);
    EXPECT_EQ(drainErrors(), (std::vector<Error>{{"08001", "Invalid server port", 0}})) << server;
  }
}

TEST_F(ChannelTest, UnknownHostNameIsReported) {
  EXPECT_EQ(KelDBC_Connect("no-such-host.invalid:3050", 1, "DB1", "here", "u", "", 0), nullptr);
  EXPECT_EQ(drainErrors(),
            (std::vector<Error>{{"08001", "Invalid server name? - gethostbyname() failed", 0}}));
}

TEST_F(ChannelTest, HostNamesAndAddressesReachThePeer) {
  for (std::string host : {"127.0.0.1", "localhost"}) {
    peer.serve(acceptLogin());
    const std::string server = host + ":" + std::to_string(peer.port());
    KelDBC_Handle h = KelDBC_Connect(server.c_str(), 1, "DB1", "here", "u", "", 0);
    EXPECT_NE(h, nullptr) << server;
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(ChannelTest, RefusedConnectIsRetriedUntilTheTimeoutHasPassed) {
  KelDBC_SetTimeout(1, 2, 2);
  // Held for the whole connect, so that no server started meanwhile by
  // another test can answer on it.
  std::uint16_t port = 0;
  const Socket held = holdEvenPort(&port);
  ASSERT_NE(held, kNoSocket);
  const std::string server = "127.0.0.1:" + std::to_string(port);
  const auto start = Clock::now();
  EXPECT_EQ(KelDBC_Connect(server.c_str(), 1, "DB1", "here", "u", "", 0), nullptr);
  const double elapsed = secondsSince(start);
  closeTestSocket(held);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"08004", "Connection refused by the server", 0}}));
  // More than one whole second must have passed: attempts at about 0, 1 and 2 s.
  EXPECT_GE(elapsed, 1.9);
  EXPECT_LT(elapsed, 5.0);
}

// TCP may not connect to 127.255.255.255, the loopback network's broadcast
// address, and the system says so at once: a failure other than a refusal
// ends the connect without a retry.
TEST_F(ChannelTest, ConnectFailureOtherThanRefusalEndsAtOnce) {
  KelDBC_SetTimeout(2, 2, 2);
  const auto start = Clock::now();
  EXPECT_EQ(KelDBC_Connect("127.255.255.255:3050", 1, "DB1", "here", "u", "", 0), nullptr);
  EXPECT_LT(secondsSince(start), 0.9) << "retried as if refused";
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"08001", "Cannot connect to the server", 0}}));
}

TEST_F(ChannelTest, ServerThatStartsDuringTheRetriesIsReached) {
  KelDBC_SetTimeout(5, 2, 2);
  const std::uint16_t port = unusedEvenPort();
  std::unique_ptr<FakePeer> late;
  std::thread starter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    late = std::make_unique<FakePeer>(port);
    late->serve(acceptLogin());
  });
  const std::string server = "127.0.0.1:" + std::to_string(port);
  KelDBC_Handle h = KelDBC_Connect(server.c_str(), 1, "DB1", "here", "u", "", 0);
  starter.join();
  EXPECT_NE(h, nullptr);
  EXPECT_TRUE(drainErrors().empty());
  KelDBC_Stop();
}

TEST_F(ChannelTest, ReplyInPiecesIsReadWhenWhole) {
  KelDBC_Handle h = connectWith(
      {receive(), pieces(wireReply(REPLY_DONE, 0, 42, Bytes(300, 'p')), {3, 5, 100}, 150)});
  std::int32_t value = 0;
  EXPECT_EQ(rowCount(h, &value), 1);
  EXPECT_EQ(value, 42);
}

TEST_F(ChannelTest, ReplyLengthsAtAndBeyondTheLimits) {
  struct Case { std::uint16_t magic; std::uint16_t length; bool accepted; };
  for (const Case &k : {Case{kMagic, 12, true}, Case{kMagic, 1024, true}, Case{kMagic, 11, false},
                        Case{kMagic, 1025, false}, Case{kMagic, 32768, false},
                        Case{kMagic, 65535, false}, Case{0xBC0D, 12, false},
                        Case{0x0000, 12, false}}) {
    KelDBC_Handle h = connectWith({receive(), raw(replyWithHeader(k.magic, k.length, 1024))});
    std::int32_t value = 0;
    EXPECT_EQ(rowCount(h, &value), k.accepted ? 1 : 0) << k.magic << "/" << k.length;
    if (!k.accepted) {
      EXPECT_EQ(drainErrors(), (std::vector<Error>{{"08S01", "Communication link failure", 0}}));
    }
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(ChannelTest, ClosedAndResetConnectionsAreLinkFailures) {
  for (Step ending : {closeConnection(), resetConnection()}) {
    KelDBC_Handle h = connectWith({receive(), ending});
    std::int32_t value = 0;
    EXPECT_EQ(rowCount(h, &value), 0);
    EXPECT_EQ(drainErrors(), (std::vector<Error>{{"08S01", "Communication link failure", 0}}));
    // The next request finds the peer gone too, without a signal killing us.
    EXPECT_EQ(rowCount(h, &value), 0);
    EXPECT_FALSE(drainErrors().empty());
    KelDBC_Disconnect(h);
    peer.finish();
  }
}

TEST_F(ChannelTest, SilentServerTimesOutAfterTheReceiveTimeout) {
  KelDBC_Handle h = connectWith({receive()});
  KelDBC_SetTimeout(2, 2, 1);
  const auto start = Clock::now();
  std::int32_t value = 0;
  EXPECT_EQ(rowCount(h, &value), 0);
  EXPECT_LT(secondsSince(start), 3.0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1T00", "Timeout expired", 0}}));
}

// The part of a reply that arrived stays in the socket: the next request
// reads it, completed, as its own reply.
TEST_F(ChannelTest, PartialReplyTimesOutAndStaysUnread) {
  const Bytes reply = wireReply(REPLY_DONE, 0, 42);
  KelDBC_Handle h = connectWith({receive(), raw(Bytes(reply.begin(), reply.begin() + 10)),
                                 pause(1600), receive(),
                                 raw(Bytes(reply.begin() + 10, reply.end()))});
  KelDBC_SetTimeout(2, 2, 1);
  std::int32_t value = 0;
  EXPECT_EQ(rowCount(h, &value), 0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1T00", "Timeout expired", 0}}));
  EXPECT_EQ(rowCount(h, &value), 1);
  EXPECT_EQ(value, 42);
}

TEST_F(ChannelTest, RequestGoesOutInWireFormWithMagicAndClearHeader) {
  KelDBC_Handle h = connectWith({receive(), done(0)});
  std::int32_t value;
  rowCount(h, &value);
  KelDBC_Disconnect(h);
  peer.finish();
  const ReceivedRequest request = peer.request(1);
  EXPECT_EQ(request.magic, kMagic);
  EXPECT_EQ(request.length, 12);
  EXPECT_EQ(request.opcode, DBC_ROW_COUNT);
  EXPECT_EQ(request.value(), 1);
}

} // namespace
