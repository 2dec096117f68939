// in_children.h - runs one case per child process, many at once.
//
// A fault that leaves part of a reply waiting costs the client its whole
// receive timeout; one process per case lets those waits overlap, while
// each process keeps the library state (which allows no concurrent calls)
// to itself. POSIX only.
#ifndef KEL_TEST_IN_CHILDREN_H
#define KEL_TEST_IN_CHILDREN_H

#include "client_fixture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kel::test {

// What one case reports back to the parent.
struct ChildResult {
  std::int32_t result = 0;
  std::vector<Error> errors;
  long milliseconds = 0; // the call's duration
  bool leaked = false;   // LeakSanitizer found unreachable blocks
  std::string failure;   // set when the child could not run the case
};

// Runs body(0) .. body(count - 1), each in a child process of its own, at
// most parallel at a time; the outcomes in case order.
std::vector<ChildResult> runInChildren(std::size_t count, std::size_t parallel,
                                   const std::function<ChildResult(std::size_t)> &body);

} // namespace kel::test

#endif
