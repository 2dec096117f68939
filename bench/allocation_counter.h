// allocation_counter.h - counts every heap allocation of the process.
//
// Linking allocation_counter.cpp replaces malloc, calloc, realloc, free and
// the global operator new and delete for the whole program (the library's
// non-throwing new included), so nothing reaches the heap uncounted.
#ifndef KEL_BENCH_ALLOCATION_COUNTER_H
#define KEL_BENCH_ALLOCATION_COUNTER_H

#include <cstddef>

namespace kel::bench {

struct HeapCounts {
  std::size_t allocations = 0; // blocks handed out since the last reset
  std::size_t liveBytes = 0;   // usable bytes of the blocks not yet freed
  std::size_t peakBytes = 0;   // the most liveBytes has been since the reset
};

HeapCounts heapCounts();

// Zeroes allocations and sets peakBytes to the present liveBytes.
void resetHeapCounts();

} // namespace kel::bench

#endif
