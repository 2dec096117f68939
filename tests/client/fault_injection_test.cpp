// A peer that closes, resets, stalls, splits or corrupts its replies at
// every byte offset: the right results and SQLSTATEs, no wait beyond the
// receive timeout, nothing leaked. Each case runs in a child process of its
// own (in_children.h), since most of them wait out the receive timeout.
#include "client_fixture.h"
#include "messages.h"
#include "in_children.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace kel::test;
using namespace keldbc;

constexpr std::int32_t kTimeoutSeconds = 1;
// A receive may wait the timeout for the first byte and again for the rest;
// the slack is for a loaded machine.
constexpr long kLongestWaitMs = 2 * kTimeoutSeconds * 1000 + 2000;
constexpr std::size_t kParallel = 16;
constexpr int kStallMs = 2500; // longer than the client waits

enum class Fault { Close, Reset, Stall, Split, Corrupt };

const Error kServerError{"42000", "boom", 7};
const Error kLinkFailure{"08S01", "Communication link failure", 0};
const Error kTimeout{"S1T00", "Timeout expired", 0};
const Error kInvalidData{"S1000", "Server has returned invalid data", 0};

using Replies = std::function<Bytes(std::uint16_t requestId)>;
using Call = std::function<std::int32_t(KelDBC_Handle)>;

Bytes errorFrame(std::uint16_t id) {
  return wireReply(REPLY_ERROR, id, 7, {'4', '2', '0', '0', '0', 0, 'b', 'o', 'o', 'm', 0});
}

// Sends the replies to the last request with fault applied at byte at.
Step faulty(Fault fault, std::size_t at, Replies replies) {
  return [=](PeerSession &session) {
    Bytes bytes = replies(session.lastRequestId);
    const auto sendPart = [&](std::size_t from, std::size_t to) {
      return writeAll(session.socket, bytes.data() + from, to - from);
    };
    switch (fault) {
    case Fault::Close:
    case Fault::Reset:
      sendPart(0, at);
      // Let the bytes leave before a reset, which would discard them.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (fault == Fault::Close)
        closeTestSocket(session.socket);
      else
        resetTestSocket(session.socket);
      session.socket = kNoSocket;
      return false;
    case Fault::Stall:
    case Fault::Split:
      sendPart(0, at);
      std::this_thread::sleep_for(
          std::chrono::milliseconds(fault == Fault::Stall ? kStallMs : 20));
      sendPart(at, bytes.size());
      return false;
    case Fault::Corrupt:
      bytes[at] ^= 0xFF;
      sendPart(0, bytes.size());
      return false;
    }
    return false;
  };
}

// Logs in to a fresh peer, runs call against the faulty replies, and
// reports what came back; everything is stopped before the leak check.
ChildResult runCase(const Call &call, const Replies &replies, Fault fault, std::size_t at) {
  ChildResult o;
  KelDBC_Init(nullptr);
  KelDBC_SetTimeout(2, 2, kTimeoutSeconds);
  {
    FakePeer peer;
    peer.serve(acceptLogin() + Script{receive(), faulty(fault, at, replies)});
    KelDBC_Handle handle = KelDBC_Connect(peer.server().c_str(), 1, "DB1", "here", "u", "pw", 0);
    if (handle == nullptr) {
      o.failure = "login failed";
      return o;
    }
    const auto start = std::chrono::steady_clock::now();
    o.result = call(handle);
    o.milliseconds = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    o.errors = drainErrors();
    KelDBC_Stop();
  }
  return o;
}

std::vector<ChildResult> sweep(const Call &call, const Replies &replies, Fault fault, std::size_t count) {
  return runInChildren(count, kParallel, [&](std::size_t at) { return runCase(call, replies, fault, at); });
}

void expectSound(const ChildResult &o, std::size_t at) {
  EXPECT_EQ(o.failure, "") << "offset " << at;
  EXPECT_FALSE(o.leaked) << "offset " << at;
  EXPECT_LE(o.milliseconds, kLongestWaitMs) << "offset " << at;
}

// ---- KelDBC_RowCount against an error reply and the final reply -----------

constexpr std::int32_t kRowCount = 5;
const std::size_t kErrorSize = errorFrame(0).size();
const std::size_t kStreamSize = kErrorSize + kHeaderSize;

Bytes rowCountReplies(std::uint16_t id) {
  Bytes bytes = errorFrame(id);
  const Bytes done = wireReply(REPLY_DONE, id, kRowCount);
  bytes.insert(bytes.end(), done.begin(), done.end());
  return bytes;
}

std::int32_t rowCount(KelDBC_Handle handle) { return KelDBC_RowCount(handle, 3); }

// The server's error record when the cut lies past the error reply.
std::vector<Error> before(std::size_t at, const Error &last) {
  std::vector<Error> errors;
  if (at >= kErrorSize)
    errors.push_back(kServerError);
  errors.push_back(last);
  return errors;
}

bool atFrameStart(std::size_t at) { return at == 0 || at == kErrorSize; }

TEST(FaultInjection, ClosedAtEveryOffsetFailsAtOnceOnAFrameBoundaryElseTimesOut) {
  for (Fault fault : {Fault::Close, Fault::Reset}) {
    const auto outcomes = sweep(rowCount, rowCountReplies, fault, kStreamSize);
    for (std::size_t at = 0; at < kStreamSize; ++at) {
      const ChildResult &o = outcomes[at];
      SCOPED_TRACE(fault == Fault::Close ? "close" : "reset");
      expectSound(o, at);
      EXPECT_EQ(o.result, -1) << "offset " << at;
      // Nothing but the count of waiting bytes tells the client of the close,
      // so a part of a reply left waiting is waited for.
      EXPECT_EQ(o.errors, before(at, atFrameStart(at) ? kLinkFailure : kTimeout)) << "offset " << at;
    }
  }
}

TEST(FaultInjection, StalledAtEveryOffsetTimesOut) {
  const auto outcomes = sweep(rowCount, rowCountReplies, Fault::Stall, kStreamSize);
  for (std::size_t at = 0; at < kStreamSize; ++at) {
    const ChildResult &o = outcomes[at];
    expectSound(o, at);
    EXPECT_EQ(o.result, -1) << "offset " << at;
    EXPECT_EQ(o.errors, before(at, kTimeout)) << "offset " << at;
    EXPECT_GE(o.milliseconds, kTimeoutSeconds * 1000 - 50) << "offset " << at;
  }
}

TEST(FaultInjection, SplitAtEveryOffsetIsReadWhole) {
  const auto outcomes = sweep(rowCount, rowCountReplies, Fault::Split, kStreamSize);
  for (std::size_t at = 0; at < kStreamSize; ++at) {
    expectSound(outcomes[at], at);
    EXPECT_EQ(outcomes[at].result, kRowCount) << "offset " << at;
    EXPECT_EQ(outcomes[at].errors, std::vector<Error>{kServerError}) << "offset " << at;
  }
}

// What a byte turned to its complement at offset at does, by the field it
// hits.
void expectCorrupted(const ChildResult &o, std::size_t at) {
  using E = std::vector<Error>;
  expectSound(o, at);
  const bool inError = at < kErrorSize;
  const std::size_t field = inError ? at : at - kErrorSize;
  const E prior = inError ? E{} : E{kServerError};
  const auto failsWith = [&](const Error &last) {
    E expected = prior;
    expected.push_back(last);
    EXPECT_EQ(o.result, -1) << "offset " << at;
    EXPECT_EQ(o.errors, expected) << "offset " << at;
  };
  if (field <= offset::kLength) { // magic, or a length above 1024
    failsWith(kLinkFailure);
  } else if (field == offset::kLength + 1) { // a longer length than will come
    failsWith(kTimeout);
  } else if (field < offset::kOpcode) { // requestId
    EXPECT_EQ(o.result, kRowCount) << "offset " << at;
    // An error reply for another request is passed over; the final reply
    // is known by its kind alone.
    EXPECT_EQ(o.errors, inError ? E{} : E{kServerError}) << "offset " << at;
  } else if (field < offset::kValue) { // kind: the reply is passed over
    if (inError) {
      EXPECT_EQ(o.result, kRowCount) << "offset " << at;
      EXPECT_EQ(o.errors, E{}) << "offset " << at;
    } else {
      failsWith(kTimeout);
    }
  } else if (!inError) { // the final value
    const int shift = 8 * static_cast<int>(offset::kValue + 3 - field);
    EXPECT_EQ(o.result, static_cast<std::int32_t>(kRowCount ^ (0xFFu << shift))) << "offset " << at;
    EXPECT_EQ(o.errors, E{kServerError}) << "offset " << at;
  } else if (field == errorReply::kMessage - 1) {
    // The SQLSTATE's terminator: the SQLSTATE runs on into the message,
    // and a record with an SQLSTATE that is not 5 characters is dropped.
    EXPECT_EQ(o.result, kRowCount) << "offset " << at;
    EXPECT_EQ(o.errors, E{}) << "offset " << at;
  } else { // the error record's native code or texts
    EXPECT_EQ(o.result, kRowCount) << "offset " << at;
    ASSERT_EQ(o.errors.size(), 1u) << "offset " << at;
    if (field < errorReply::kSqlState)
      EXPECT_NE(o.errors[0].nativeCode, 7) << "offset " << at;
    else if (field < errorReply::kSqlState + 5)
      EXPECT_NE(o.errors[0].sqlState, "42000") << "offset " << at;
    else
      EXPECT_NE(o.errors[0].message, "boom") << "offset " << at;
  }
}

TEST(FaultInjection, CorruptedAtEveryOffsetGivesWhatTheFieldMeans) {
  const auto outcomes = sweep(rowCount, rowCountReplies, Fault::Corrupt, kStreamSize);
  for (std::size_t at = 0; at < kStreamSize; ++at)
    expectCorrupted(outcomes[at], at);
}

// ---- The exports that read a payload ---------------------------------------

struct PayloadCase {
  const char *name;
  Call call;
  Bytes payload; // of the final reply, whose value is 1
  std::int32_t success;
  std::int32_t failure;
};

std::vector<PayloadCase> payloadCases() {
  Bytes name(32, 0);
  std::memcpy(name.data(), "CUR1", 4);
  return {
      {"GetValue",
       [](KelDBC_Handle h) {
         std::int32_t type = 0;
         char value[256];
         return KelDBC_GetValue(h, 3, 1, 1, &type, value);
       },
       {12, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0}, 1, -1},
      {"GetColAttr",
       [](KelDBC_Handle h) {
         char t1[33], t2[33], t3[33];
         std::int32_t c1, c2, type, n1, n2;
         return KelDBC_GetColAttr(h, 3, 1, t1, t2, t3, &c1, &c2, &type, &n1, &n2);
       },
       {12, 10, 0, 1, 1, 'N', 0, 'T', 0, 'V', 'A', 'R', 0}, 1, 0},
      {"GetCursorName",
       [](KelDBC_Handle h) {
         char buffer[33];
         return KelDBC_GetCursorName(h, 3, buffer);
       },
       name, 1, 0},
  };
}

TEST(FaultInjection, PayloadRepliesCutSplitOrCorruptedAtEveryOffset) {
  for (const PayloadCase &c : payloadCases()) {
    SCOPED_TRACE(c.name);
    const Bytes payload = c.payload;
    const Replies replies = [payload](std::uint16_t id) { return wireReply(REPLY_DONE, id, 1, payload); };
    const std::size_t size = kHeaderSize + payload.size();

    const auto closed = sweep(c.call, replies, Fault::Close, size);
    const auto split = sweep(c.call, replies, Fault::Split, size);
    const auto corrupted = sweep(c.call, replies, Fault::Corrupt, size);
    for (std::size_t at = 0; at < size; ++at) {
      expectSound(closed[at], at);
      EXPECT_EQ(closed[at].result, c.failure) << "offset " << at;
      EXPECT_EQ(closed[at].errors, std::vector<Error>{at == 0 ? kLinkFailure : kTimeout}) << "offset " << at;

      expectSound(split[at], at);
      EXPECT_EQ(split[at].result, c.success) << "offset " << at;
      EXPECT_TRUE(split[at].errors.empty()) << "offset " << at;

      // Any field may be hit: the result is one of the export's own, and
      // every error one the library raises for a bad reply.
      const ChildResult &o = corrupted[at];
      expectSound(o, at);
      EXPECT_TRUE(o.result == c.success || o.result == c.failure || o.result == 0) << "offset " << at;
      for (const Error &e : o.errors)
        EXPECT_TRUE(e == kLinkFailure || e == kTimeout || e == kInvalidData) << "offset " << at << ": " << e;
    }
  }
}

} // namespace
