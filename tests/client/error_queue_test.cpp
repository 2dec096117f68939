// Errors reported with push and read back with KelDBC_GetError, or handed
// to an ErrorCallback.
#include "alloc_failure.h"
#include "error_queue.h"
#include "keldbc.h"
#include "library_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Defines equality and printing so that whole vectors of records can be compared and shown by
// gtest.
struct Error {
  std::string sqlState;
  std::string message;
  int32_t nativeCode;
  bool operator==(const Error &o) const {
    return sqlState == o.sqlState && message == o.message && nativeCode == o.nativeCode;
  }
};

std::ostream &operator<<(std::ostream &out, const Error &e) {
  return out << e.sqlState << " [" << e.nativeCode << "] " << e.message;
}

// Reads every queued error.
std::vector<Error> drain() {
  // The state buffer holds 5 characters plus a terminator, and reading stops at the first call
  // that returns 0 or less.
  std::vector<Error> errors;
  char state[6], text[512];
  int32_t native;
  while (KelDBC_GetError(state, text, sizeof text, &native) > 0)
    errors.push_back({state, text, native});
  return errors;
}

std::vector<Error> received;
void KELDBC_CALL collect(const char *sqlState, const char *message, int32_t native) {
  // Null pointers become "(null)" so a callback given null can still be recorded and compared.
  received.push_back({sqlState ? sqlState : "(null)", message ? message : "(null)", native});
}

class ErrorQueueTest : public ::testing::Test {
protected:
  // Init with null installs no callback, so each test starts in queueing mode; the callback record
  // is cleared because it is shared across tests.
  void SetUp() override {
    ASSERT_EQ(KelDBC_Init(nullptr), 1);
    received.clear();
  }
  // Init with null undoes any callback a test installed, and Stop clears what remains.
  void TearDown() override {
    KelDBC_Init(nullptr);
    KelDBC_Stop();
  }
};

TEST_F(ErrorQueueTest, EmptyQueueAnswersWithNoError) {
  char state[6] = "xxxxx";
  char text[8] = "garbage";
  int32_t native = 99;
  // An empty queue returns 0 and still fills every output: "00000", an empty message and native 0.
  EXPECT_EQ(KelDBC_GetError(state, text, sizeof text, &native), 0);
  EXPECT_STREQ(state, "00000");
  EXPECT_STREQ(text, "");
  EXPECT_EQ(native, 0);
}

TEST_F(ErrorQueueTest, EmptyQueueLeavesMessageAloneForSizeZeroOrLess) {
  for (int32_t size : {0, -1, -100}) {
    char text[4] = "abc";
    // A size of zero or less leaves the message buffer untouched, and null state and native
    // pointers are accepted.
    EXPECT_EQ(KelDBC_GetError(nullptr, text, size, nullptr), 0);
    EXPECT_STREQ(text, "abc") << "bufferSize " << size;
  }
}

TEST_F(ErrorQueueTest, ErrorsComeOutOldestFirst) {
  keldbc::push("08S01", "first", 0);
  keldbc::push("HY000", "second", -2);
  keldbc::push(keldbc::errors::kTimeoutExpired);
  EXPECT_EQ(drain(), (std::vector<Error>{{"08S01", "first", 0},
                                         {"HY000", "second", -2},
                                         {"S1T00", "Timeout expired", 0}}));
  EXPECT_EQ(KelDBC_GetError(nullptr, nullptr, 0, nullptr), 0);
}

TEST_F(ErrorQueueTest, QueueKeepsTheFirst64) {
  for (int i = 0; i < 65; ++i)
    keldbc::push("HY000", std::to_string(i).c_str(), i);
  const std::vector<Error> errors = drain();
  // Of 65 pushes the first 64 are kept and the 65th (native 64) is lost, rather than the oldest
  // being pushed out.
  ASSERT_EQ(errors.size(), 64u);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(errors[i].nativeCode, i);
}

TEST_F(ErrorQueueTest, MalformedErrorsAreDroppedWithoutCallback) {
  // A record is dropped unless its SQLSTATE is exactly 5 characters and its message is non-null
  // and non-empty.
  keldbc::push("HY00", "four characters", 0);
  keldbc::push("HY0000", "six characters", 0);
  keldbc::push(nullptr, "null state", 0);
  keldbc::push("HY000", "", 0);
  keldbc::push("HY000", nullptr, 0);
  EXPECT_TRUE(drain().empty());
}

TEST_F(ErrorQueueTest, CallbackReceivesEveryErrorUnchanged) {
  ASSERT_EQ(KelDBC_Init(collect), 1);
  // A callback receives even records the queue would drop, and nothing is queued while it is
  // installed.
  keldbc::push("HY00", "four", 1);
  keldbc::push("HY000", "", 2);
  keldbc::push("S1T00", "Timeout expired", 0);
  EXPECT_EQ(received, (std::vector<Error>{{"HY00", "four", 1},
                                          {"HY000", "", 2},
                                          {"S1T00", "Timeout expired", 0}}));
  EXPECT_TRUE(drain().empty()) << "nothing is queued while a callback is installed";
  for (int i = 0; i < 70; ++i)
    keldbc::push("HY000", "many", i);
  // Three calls plus 70 gives 73, so the 64-record limit does not apply to the callback.
  EXPECT_EQ(received.size(), 73u) << "the 64-record limit is the queue's only";
}

TEST_F(ErrorQueueTest, InitWithNullSwitchesBackToQueueing) {
  ASSERT_EQ(KelDBC_Init(collect), 1);
  ASSERT_EQ(KelDBC_Init(nullptr), 1);
  keldbc::push("HY000", "queued again", 0);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(drain(), (std::vector<Error>{{"HY000", "queued again", 0}}));
}

// A stored message of 20 characters read through buffers of several sizes.
TEST_F(ErrorQueueTest, MessageIsCutToTheBufferAndLengthIsTheFullOne) {
  const char *twenty = "abcdefghijklmnopqrst";
  struct Case { int32_t size; std::string expected; };
  // The return value is always the full length of 20; a size of 10 gives 9 characters and a
  // terminator, and a size of 1 gives only the terminator.
  for (const Case &k : {Case{10, "abcdefghi"}, Case{20, "abcdefghijklmnopqrs"},
                        Case{21, twenty}, Case{1, ""}}) {
    keldbc::push("HY000", twenty, 7);
    std::vector<char> text(static_cast<size_t>(k.size) + 4, '#');
    char state[6];
    int32_t native = 0;
    EXPECT_EQ(KelDBC_GetError(state, text.data(), k.size, &native), 20) << "size " << k.size;
    EXPECT_EQ(std::string(text.data()), k.expected) << "size " << k.size;
    // The buffer is 4 bytes larger than the size passed, and its '#' fill shows that the byte at
    // index size is never written.
    EXPECT_EQ(text[static_cast<size_t>(k.size)], '#') << "nothing written past bufferSize";
    EXPECT_STREQ(state, "HY000");
    EXPECT_EQ(native, 7);
    EXPECT_EQ(KelDBC_GetError(nullptr, nullptr, 0, nullptr), 0) << "the record was consumed";
  }
}

TEST_F(ErrorQueueTest, LargeBufferGetsMessageAndFinalByteOnly) {
  keldbc::push("HY000", "abcdefghijklmnopqrst", 0);
  char text[100];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(KelDBC_GetError(nullptr, text, 100, nullptr), 20);
  EXPECT_STREQ(text, "abcdefghijklmnopqrst");
  // The message and its terminator fill bytes 0–20, bytes 21–98 stay '#', and the last byte of the
  // buffer is also set to zero.
  for (int i = 21; i < 99; ++i)
    ASSERT_EQ(text[i], '#') << "byte " << i;
  EXPECT_EQ(text[99], '\0');
}

TEST_F(ErrorQueueTest, NullBuffersDiscardOneRecord) {
  keldbc::push("HY000", "one", 0);
  keldbc::push("HY000", "second", 0);
  // Even with no buffers, the call returns the length (3 for "one") and removes the record.
  EXPECT_EQ(KelDBC_GetError(nullptr, nullptr, 50, nullptr), 3);
  EXPECT_EQ(drain(), (std::vector<Error>{{"HY000", "second", 0}}));
}

TEST_F(ErrorQueueTest, NoMemoryForRecordOrEntryDropsTheError) {
  // AllocationFailure(n) lets n allocations succeed, so 0 fails the record itself and 1 fails its
  // list entry; either way nothing is queued.
  for (int allowed : {0, 1}) { // the record, then the list entry
    {
      kel::test::AllocationFailure fail(allowed);
      keldbc::push("HY000", "lost", 0);
    }
    EXPECT_TRUE(drain().empty()) << "failing allocation " << allowed;
    EXPECT_EQ(keldbc::library().errorQueue.records.count, 0);
  }
}

TEST_F(ErrorQueueTest, ExportsThatStartAfreshEmptyTheQueue) {
  keldbc::push("HY000", "old", 0);
  // SetTimeout and Stop each empty the queue before they do their work.
  EXPECT_EQ(KelDBC_SetTimeout(0, 0, 0), 1);
  EXPECT_TRUE(drain().empty());
  keldbc::push("HY000", "old", 0);
  EXPECT_EQ(KelDBC_Stop(), 1);
  EXPECT_TRUE(drain().empty());
}

} // namespace
