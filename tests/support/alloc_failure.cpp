// alloc_failure.cpp - replaces the non-throwing operator new of the test
// program to inject allocation failures.
#include "alloc_failure.h"

#include <new>

namespace {
int allowedAllocations = -1;
long allocationCount = 0;
} // namespace

namespace kel::test {
void failAllocationAfter(int allowed) { allowedAllocations = allowed; }
long nothrowAllocations() { return allocationCount; }
} // namespace kel::test

void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  ++allocationCount;
  if (allowedAllocations == 0) {
    allowedAllocations = -1;
    return nullptr;
  }
  if (allowedAllocations > 0)
    --allowedAllocations;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void *block, const std::nothrow_t &) noexcept {
  ::operator delete(block);
}
