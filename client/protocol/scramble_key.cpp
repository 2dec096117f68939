// scramble_key.cpp - the scrambling key. Every peer links this same file:
// both ends must hold the same 200 characters.
#include "scramble_key.h"

namespace keldbc {

// 200 printable characters; the terminating zero takes no part.
const char kScrambleKey[kScrambleKeyLength + 1] =
    "2?q!3qo ,5ji31qchtwvnea0e;-6al8o pb 8 ?3wpp:ne36-3"
    " ba6? !of iw93hxt,la82:zis .3l 0ol p iaa7.8 e80y8n"
    "x;dmdxipaa6p0v6 v t7gkbqbn7;ys 43xv3lapuwl97kl - i"
    "qa0fak7m8mzc0i7,1hmj24t !12ov?. jb.kl77za iva1gl! ";

static_assert(sizeof kScrambleKey == kScrambleKeyLength + 1,
              "the key has exactly 200 characters");

} // namespace keldbc
