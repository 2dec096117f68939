// alloc_failure.h - makes the n-th non-throwing allocation fail.
//
// The library allocates only through the non-throwing operator new, which a
// test program replaces with one that can be told to fail.
#ifndef KEL_TEST_ALLOC_FAILURE_H
#define KEL_TEST_ALLOC_FAILURE_H

namespace kel::test {

// The one allocation after the next `allowed` ones fails; -1 disables it.
void failAllocationAfter(int allowed);

// Counts the non-throwing allocations made so far.
long nothrowAllocations();

// Arms one failure for the lifetime of the object.
struct AllocationFailure {
  explicit AllocationFailure(int allowed = 0) { failAllocationAfter(allowed); }
  ~AllocationFailure() { failAllocationAfter(-1); }
};

} // namespace kel::test

#endif
