// allocation_counter.cpp - interposes the allocator. glibc's own entry
// points (__libc_malloc and friends) do the work; these count around them.
// The counters are plain atomics: the responder threads live in another
// process, and the measured code runs on one thread.
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

extern "C" {
// glibc's underlying allocator entry points, declared so the replacements below can reach the real
// allocator without calling themselves.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void __libc_free(void *block);
}

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// A null block passes through uncounted; otherwise the count rises and liveBytes grows by the
// usable size, which can exceed the size asked for, and live is the new total (fetch_add's old
// value plus that size).
void *counted(void *block) {
  if (block != nullptr) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t live =
        liveBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) +
        malloc_usable_size(block);
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak with the stored value, so the loop ends once
    // the store succeeds or another thread has set a peak at least as high; with peak 100 and live
    // 160 it stores 160.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
  }
  return block;
}

void released(void *block) {
  if (block != nullptr)
    liveBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
}

} // namespace

extern "C" {
void *malloc(std::size_t size) { return counted(__libc_malloc(size)); }
void *calloc(std::size_t count, std::size_t size) { return counted(__libc_calloc(count, size)); }
void *realloc(void *block, std::size_t size) {
  // The old block's size is taken off before realloc, while the block can still be measured; a
  // successful move frees it.
  released(block);
  void *moved = __libc_realloc(block, size);
  // A failed realloc of a non-null block to a non-zero size leaves the old block live; a null
  // result for size 0 counts the block as freed.
  if (moved == nullptr && block != nullptr && size != 0) {
    // The old block stays; count it back as it was.
    liveBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
    return nullptr;
  }
  return counted(moved);
}
void free(void *block) {
  released(block);
  __libc_free(block);
}
}

void *operator new(std::size_t size) {
  // Going through std::malloc lets the replaced malloc count every new; a null result throws at
  // once.
  if (void *block = std::malloc(size))
    return block;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return std::malloc(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return std::malloc(size); }
// Every delete form ends in std::free, so released subtracts the block whichever form freed it.
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }

namespace kel::bench {

// The three loads are separate, so under concurrent allocation the figures need not match each
// other.
HeapCounts heapCounts() {
  return {allocations.load(), liveBytes.load(), peakBytes.load()};
}

void resetHeapCounts() {
  // liveBytes is kept because those blocks will still be freed and subtracted; peak then measures
  // from what is live now.
  allocations = 0;
  peakBytes = liveBytes.load();
}

} // namespace kel::bench
