// responder.h - the minimal server the client library is measured against.
//
// A child process listening on 127.0.0.1 that answers every whole request
// at once with one final reply fitting its opcode, and does nothing else: no
// database, one blocking thread per connection. Whatever CPU affinity the
// caller has when starting it, the child inherits.
#ifndef KEL_BENCH_RESPONDER_H
#define KEL_BENCH_RESPONDER_H

#include "layouts.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace kel::bench {

struct Responder {
  pid_t pid = -1;
  std::uint16_t port = 0;
};

// valueTextLength: the characters of the VARCHAR value that GET_VALUE
// replies carry; 983 makes a reply of exactly 1000 bytes.
Responder startResponder(std::size_t valueTextLength);

// Ends the child and waits for it.
void stopResponder(Responder &responder);

// The length of a GET_VALUE reply carrying a text of textLength characters.
constexpr std::size_t valueReplyLength(std::size_t textLength) {
  return keldbc::valueReply::kData + textLength + 1;
}

} // namespace kel::bench

#endif
