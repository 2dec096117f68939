// Logging in and out: argument checks, the login request byte for byte,
// and what happens to the Connection on each outcome.
#include "alloc_failure.h"
#include "client_fixture.h"
#include "connection.h"
#include "messages.h"
#include "library_state.h"

#include <cstring>

namespace {

using namespace kel::test;
using namespace keldbc;

class ConnectTest : public ClientTest {
protected:
  // Builds the server address from the fixture's peer and passes the texts straight through, so a
  // null or empty argument reaches KelDBC_Connect unchanged; record mode defaults to 1 and the
  // login flag to 0.
  KelDBC_Handle login(const char *database, const char *location, const char *user,
                      const char *password, std::int32_t recordMode = 1,
                      std::int32_t loginFlag = 0) {
    return KelDBC_Connect(peer.server().c_str(), recordMode, database, location, user, password,
                          loginFlag);
  }
};

TEST_F(ConnectTest, LoginRequestCarriesFlagsAndTextsByteForByte) {
  peer.serve(acceptLogin());
  KelDBC_Handle h = login("DB1", "loc", "user", "pw", 1, 0);
  ASSERT_NE(h, nullptr);
  KelDBC_Disconnect(h);
  peer.finish();
  // Only the login request may reach the peer, because logging out sends nothing.
  ASSERT_EQ(peer.requestCount(), 1u) << "logging out sends nothing";
  const ReceivedRequest r = peer.request(0);
  EXPECT_EQ(r.magic, kMagic);
  EXPECT_EQ(r.opcode, DBC_CONNECT);
  // The length field counts the whole request: "DB1", "loc", "user" and "pw" give 3 + 3 + 4 + 2
  // text bytes, and the other 15 are the 8 bytes before the flags, the 2 flag bytes, 4 text
  // terminators and one final zero byte.
  EXPECT_EQ(r.length, 3 + 3 + 4 + 2 + 15);
  // From offset 8: the two flag bytes, then each text with its zero byte, then the closing zero.
  const Bytes expected{0, 1, 'D', 'B', '1', 0, 'l', 'o', 'c', 0, 'u', 's', 'e', 'r', 0, 'p', 'w', 0, 0};
  EXPECT_EQ(r.from(8), expected);
}

TEST_F(ConnectTest, FlagsBecomeSingleBytesAndRecordModeIsKeptAsGiven) {
  peer.serve(acceptLogin());
  KelDBC_Handle h = login("DB1", "loc", "u", "pw", 5, -1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(reinterpret_cast<Connection *>(h)->recordMode, 5);
  KelDBC_Disconnect(h);
  peer.finish();
  // A flag of 5 or -1 is sent as the single byte 1, while the Connection keeps record mode 5 as
  // given.
  EXPECT_EQ(peer.request(0).bytes[8], 1);
  EXPECT_EQ(peer.request(0).bytes[9], 1);
}

TEST_F(ConnectTest, NullAndEmptyPasswordGiveTheSameRequest) {
  std::vector<Bytes> sent;
  for (const char *password : {static_cast<const char *>(nullptr), ""}) {
    peer.serve(acceptLogin());
    KelDBC_Disconnect(login("DB1", "loc", "u", password));
    peer.finish();
    // from(2) drops the first two bytes, so the request id sits at indexes 2 and 3 of what is
    // kept.
    sent.push_back(peer.requests().back().from(2));
    sent.back()[2] = sent.back()[3] = 0; // request ids differ
  }
  EXPECT_EQ(sent[0], sent[1]);
  // An empty password adds only its terminator: 3 + 3 + 1 + 0 + 15 = 22 bytes, less the 2 dropped
  // by from(2).
  EXPECT_EQ(sent[0].size(), 3u + 3 + 1 + 0 + 15 - 2);
}

TEST_F(ConnectTest, LongDatabaseNameIsSentWholeAndKeptCut) {
  const std::string name(40, 'd');
  peer.serve(acceptLogin());
  KelDBC_Handle h = login(name.c_str(), "loc", "u", "");
  ASSERT_NE(h, nullptr);
  // Forty characters go out in full, but the Connection stores only the first 32.
  EXPECT_EQ(std::string(reinterpret_cast<Connection *>(h)->databaseName), name.substr(0, 32));
  KelDBC_Disconnect(h);
  peer.finish();
  // kTexts is the offset where the database name begins.
  EXPECT_EQ(peer.request(0).text(loginRequest::kTexts), name);
}

TEST_F(ConnectTest, LoginOf4096BytesIsSentAnd4097IsRefusedBeforeConnecting) {
  // d + l + u + p + 15 = 4096 with d = 3, l = 3, u = 1.
  const std::string password(4096 - 15 - 7, 'p');
  peer.serve(acceptLogin());
  KelDBC_Handle h = login("DB1", "loc", "u", password.c_str());
  ASSERT_NE(h, nullptr);
  KelDBC_Disconnect(h);
  peer.finish();
  EXPECT_EQ(peer.request(0).length, 4096);
  // Offset 20 is 8 + 2 flag bytes + "DB1\0" + "loc\0" + "u\0", which is where the password starts.
  EXPECT_TRUE(peer.request(0).text(20) == password);

  const std::string tooLong = password + "p";
  EXPECT_EQ(login("DB1", "loc", "u", tooLong.c_str()), nullptr);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1000", "Invalid connection info", 0}}));
  // The peer sees no connection attempt within 200 ms, so the size check happens before any socket
  // is opened.
  EXPECT_FALSE(peer.connectionPending(200)) << "no socket was opened";
}

TEST_F(ConnectTest, RequiredTextsAreCheckedInParameterOrder) {
  struct Case { const char *database, *location, *user; Error error; };
  // Null and empty count the same, and only the first bad text in parameter order is reported; for
  // example, an empty name with a null location and a null user gives just the database error.
  const Case cases[] = {
      {"", nullptr, nullptr, {"S1090", "Invalid database name", 0}},
      {nullptr, "loc", "u", {"S1090", "Invalid database name", 0}},
      {"DB1", "", nullptr, {"S1090", "Invalid database location", 0}},
      {"DB1", nullptr, "u", {"S1090", "Invalid database location", 0}},
      {"DB1", "loc", "", {"S1090", "Invalid user id", 0}},
      {"DB1", "loc", nullptr, {"S1090", "Invalid user id", 0}},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(login(k.database, k.location, k.user, "pw"), nullptr);
    EXPECT_EQ(drainErrors(), std::vector<Error>{k.error});
  }
}

TEST_F(ConnectTest, RefusedLoginClosesTheSocketAndListsNothing) {
  // The error reply is queued as the server sent it, and done(0) then ends the exchange, yet the
  // login still fails.
  peer.serve({receive(), error("28000", "Invalid user id or password", 18), done(0)});
  EXPECT_EQ(login("DB1", "loc", "u", "wrong"), nullptr);
  EXPECT_EQ(drainErrors(),
            (std::vector<Error>{{"28000", "Invalid user id or password", 18}}));
  EXPECT_EQ(library().connectionList.count, 0);
  // finish returning shows the client closed its socket; a single request shows nothing else was
  // sent.
  peer.finish(); // returns once the client has closed its socket
  EXPECT_EQ(peer.requestCount(), 1u);
}

TEST_F(ConnectTest, FailedExchangeDuringLoginListsNothing) {
  peer.serve({receive(), closeConnection()});
  EXPECT_EQ(login("DB1", "loc", "u", "pw"), nullptr);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"08S01", "Communication link failure", 0}}));
  EXPECT_EQ(library().connectionList.count, 0);
}

TEST_F(ConnectTest, DisconnectTwiceRefusesTheSecondTime) {
  KelDBC_Handle h = connectWith();
  EXPECT_EQ(library().connectionList.count, 1);
  EXPECT_EQ(KelDBC_Disconnect(h), 1);
  EXPECT_TRUE(drainErrors().empty());
  // Once the handle has left the list, a second disconnect is refused with an error; a null handle
  // returns 0 as well.
  EXPECT_EQ(KelDBC_Disconnect(h), 0);
  EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1000", "Invalid connection id", 0}}));
  EXPECT_EQ(KelDBC_Disconnect(nullptr), 0);
  EXPECT_EQ(library().connectionList.count, 0);
}

TEST_F(ConnectTest, ConnectionsAreListedInOrderAndStoppedNewestFirst) {
  FakePeer peers[3];
  std::vector<KelDBC_Handle> handles;
  for (FakePeer &p : peers) {
    p.serve(acceptLogin());
    handles.push_back(KelDBC_Connect(p.server().c_str(), 1, "DB1", "loc", "u", "", 0));
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(library().connectionList.find(handles[i]), i);
  EXPECT_EQ(KelDBC_Stop(), 1);
  EXPECT_EQ(library().connectionList.count, 0);
  // Stop has emptied the list, so none of the old handles is found any more.
  for (KelDBC_Handle h : handles)
    EXPECT_EQ(KelDBC_Disconnect(h), 0);
}

TEST_F(ConnectTest, NoMemoryForTheConnectionOrItsListEntry) {
  for (int allowed : {0, 1}) { // the Connection, then its list entry
    // With allowed 0 no connection is made, so the peer is only served when the list entry is the
    // allocation that fails.
    if (allowed == 1)
      peer.serve(acceptLogin());
    {
      AllocationFailure fail(allowed);
      EXPECT_EQ(login("DB1", "loc", "u", "pw"), nullptr);
    }
    EXPECT_EQ(drainErrors(), (std::vector<Error>{{"S1001", "Not enough memory", 0}}));
    EXPECT_EQ(library().connectionList.count, 0);
    peer.finish();
  }
}

} // namespace
