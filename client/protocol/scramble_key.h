// scramble_key.h - the fixed key that hides every Message from byte 6 on.
#ifndef KELDBC_SCRAMBLE_KEY_H
#define KELDBC_SCRAMBLE_KEY_H

namespace keldbc {

constexpr int kScrambleKeyLength = 200;
extern const char kScrambleKey[kScrambleKeyLength + 1];

} // namespace keldbc

#endif
