// The Message frame: scrambling, byte order, wire and host forms.
#include "messages.h"
#include "scramble_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace keldbc;

using Bytes = std::vector<std::uint8_t>;

// Positions wrap modulo the key length, so key(200) equals key(0) and key(4089) equals key(89).
std::uint8_t key(int position) {
  return static_cast<std::uint8_t>(kScrambleKey[position % kScrambleKeyLength]);
}

// The key is measured with strlen, so it must hold 200 characters before its terminator, and each
// must be printable ASCII from 0x20 to 0x7E.
TEST(ScrambleKey, Has200PrintableCharacters) {
  EXPECT_EQ(std::strlen(kScrambleKey), 200u);
  for (int i = 0; i < kScrambleKeyLength; ++i)
    EXPECT_TRUE(kScrambleKey[i] >= 0x20 && kScrambleKey[i] < 0x7F) << "position " << i;
}

// A count of zero or below must return without touching the buffer.
TEST(Scramble, NonPositiveCountChangesNothing) {
  Bytes bytes{1, 2, 3};
  scramble(bytes.data(), 0);
  scramble(bytes.data(), -4);
  EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
}

TEST(Scramble, TwiceRestoresAndKeyWrapsEvery200Bytes) {
  // Scrambling zeros exposes the key itself, since XOR with zero leaves each key byte as it is.
  // 4090 bytes are 20 full turns of the 200-byte key plus 90, so the last byte, 4089, uses key
  // position 89.
  Bytes bytes(4090, 0);
  scramble(bytes.data(), 4090);
  for (int k = 0; k < 4090; ++k)
    ASSERT_EQ(bytes[k], key(k)) << "byte " << k;
  EXPECT_EQ(bytes[4089], key(89));
  // XOR is its own inverse, so a second pass over the same count restores the zeros.
  scramble(bytes.data(), 4090);
  EXPECT_EQ(bytes, Bytes(4090, 0));
}

// A DBC_EXECUTE request for statement 7 with request id 300: in clear
// 0D BC 00 0C 01 2C 00 80 00 00 00 07, bytes 6 to 11 then XORed with key
// characters 0 to 5.
TEST(WireForm, ExecuteRequestMatchesTheDocumentedBytes) {
  std::uint8_t message[kMessageBufferSize] = {};
  setHeaderField(message, offset::kLength, 12);
  setHeaderField(message, offset::kRequestId, 300);
  setHeaderField(message, offset::kOpcode, DBC_EXECUTE);
  storeBE32(message + offset::kValue, 7);
  // In the clear bytes, length 12 shows as 00 0C at bytes 2 and 3, and request id 300 shows as 01
  // 2C at bytes 4 and 5. These first six bytes stay unscrambled, and scrambling starts at byte 6
  // with key position 0.
  toWireForm(message);
  const Bytes clear{0x0D, 0xBC, 0x00, 0x0C, 0x01, 0x2C, 0x00, 0x80, 0x00, 0x00, 0x00, 0x07};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(message[i], i < 6 ? clear[i] : clear[i] ^ key(i - 6)) << "byte " << i;
  EXPECT_EQ(message[12], 0) << "nothing past length is touched";
}

TEST(WireForm, CreateStatementRequestScramblesOnlyTheOpcode) {
  std::uint8_t message[16];
  // The 0xEE fill marks every byte the call must leave alone.
  std::memset(message, 0xEE, sizeof message);
  // A length of 8 ends scrambling after byte 7, so only the two opcode bytes change; the test
  // expects their clear values to be 00 and 20.
  setHeaderField(message, offset::kLength, 8);
  setHeaderField(message, offset::kRequestId, 1);
  setHeaderField(message, offset::kOpcode, DBC_CREATE_STM);
  toWireForm(message);
  EXPECT_EQ(message[6], 0x00 ^ key(0));
  EXPECT_EQ(message[7], 0x20 ^ key(1));
  for (int i = 8; i < 16; ++i)
    EXPECT_EQ(message[i], 0xEE) << "byte " << i;
}

TEST(HostForm, UndoesWireFormAndLeavesValueInNetworkOrder) {
  std::uint8_t message[kMessageBufferSize] = {};
  setHeaderField(message, offset::kLength, 1024);
  setHeaderField(message, offset::kRequestId, 65535);
  setHeaderField(message, offset::kOpcode, REPLY_DONE);
  storeBE32(message + offset::kValue, 42);
  // Payload bytes 12 to 1023 hold the low byte of their own index, so any byte moved or left
  // scrambled shows up.
  for (int i = 12; i < 1024; ++i)
    message[i] = static_cast<std::uint8_t>(i);
  std::uint8_t original[kMessageBufferSize];
  std::memcpy(original, message, sizeof message);

  toWireForm(message);
  // Length and request id can be read straight off the wire form, because scrambling covers only
  // bytes 6 onward.
  EXPECT_EQ(loadBE16(message + offset::kLength), 1024) << "length travels in clear";
  EXPECT_EQ(loadBE16(message + offset::kRequestId), 65535) << "requestId travels in clear";
  // toHostForm is given the length separately, here the full 1024, as the count of bytes to
  // unscramble.
  toHostForm(message, 1024);

  EXPECT_EQ(headerField(message, offset::kMagic), kMagic);
  EXPECT_EQ(headerField(message, offset::kLength), 1024);
  EXPECT_EQ(headerField(message, offset::kRequestId), 65535);
  EXPECT_EQ(headerField(message, offset::kOpcode), REPLY_DONE);
  // Header fields come back in host order through headerField, but the 32-bit value must still be
  // read with loadBE32.
  EXPECT_EQ(loadBE32(message + offset::kValue), 42u);
  // 1012 is 1024 minus the 12 header bytes, so the whole payload must match the saved copy.
  EXPECT_EQ(std::memcmp(message + 12, original + 12, 1012), 0);
}

TEST(ByteOrder, NetworkFieldsAreMostSignificantFirst) {
  std::uint8_t at[8];
  // 0xFFFFFFFE is stored most significant byte first; read back as a signed 32-bit value it is -2.
  storeBE32(at, 0xFFFFFFFEu);
  EXPECT_EQ(at[0], 0xFF);
  EXPECT_EQ(at[3], 0xFE);
  EXPECT_EQ(static_cast<std::int32_t>(loadBE32(at)), -2);
  const std::uint8_t one[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  double d;
  // The eight bytes are read as one big-endian 64-bit word, and its bits are copied into a double,
  // which must equal 1.0.
  const std::uint64_t bits = loadBE64(one);
  std::memcpy(&d, &bits, sizeof d);
  EXPECT_EQ(d, 1.0);
  storeBE16(at, 0x0DBC);
  EXPECT_EQ(at[0], 0x0D);
  EXPECT_EQ(at[1], 0xBC);
}

} // namespace
