// memory_budget.cpp - SQLite's allocator with a per-thread owner.
#include "memory_budget.h"

#include <sqlite3.h>

#include <cstdlib>

namespace kelserver {

namespace {

// The budget that SQLite's allocations on this thread are charged to; null means uncharged.
// BudgetScope sets and restores it.
thread_local MemoryBudget *current = nullptr;

// Before every block: its size and the budget it was charged to (null:
// none). The owner is only ever compared with the current thread's budget,
// never followed, so a block that outlives its session is harmless.
struct alignas(16) Header {
  std::size_t size;
  MemoryBudget *owner;
};

// The header sits just before the pointer SQLite sees; its 16-byte alignment keeps the returned
// block on a 16-byte boundary when malloc's is.
Header *headerOf(void *block) { return static_cast<Header *>(block) - 1; }

void *allocate(int size) {
  if (size <= 0)
    return nullptr;
  const auto bytes = static_cast<std::size_t>(size);
  MemoryBudget *owner = current;
  // The charge comes before malloc so a refused budget costs no allocation; a failed malloc gives
  // the charge back.
  if (owner && !charge(*owner, bytes))
    return nullptr;
  auto *header = static_cast<Header *>(std::malloc(sizeof(Header) + bytes));
  if (!header) {
    if (owner)
      release(*owner, bytes);
    return nullptr;
  }
  header->size = bytes;
  header->owner = owner;
  return header + 1;
}

void deallocate(void *block) {
  if (!block)
    return;
  Header *header = headerOf(block);
  // A block freed on a thread with another budget, or none, returns nothing to any budget; only a
  // thread under the owning budget releases it.
  if (header->owner && header->owner == current)
    release(*current, header->size);
  std::free(header);
}

void *reallocate(void *block, int size) {
  if (!block)
    return allocate(size);
  if (size <= 0)
    return nullptr;
  const auto bytes = static_cast<std::size_t>(size);
  Header *header = headerOf(block);
  const std::size_t before = header->size;
  // A block of another session, or of none, becomes this session's.
  const bool mine = header->owner && header->owner == current;
  MemoryBudget *owner = current;
  std::size_t charged = 0;
  if (owner) {
    // Example: an own 100-byte block grown to 160 charges 60, and shrunk to 40 charges 0 and
    // releases 60 after realloc; a foreign block charges its full new size.
    charged = mine ? (bytes > before ? bytes - before : 0) : bytes;
    if (!charge(*owner, charged))
      return nullptr;
  }
  auto *moved = static_cast<Header *>(std::realloc(header, sizeof(Header) + bytes));
  if (!moved) {
    if (owner)
      release(*owner, charged);
    return nullptr;
  }
  // The shrink is released only after realloc succeeded, so a failed call leaves the budget as it
  // was.
  if (owner && mine && bytes < before)
    release(*owner, before - bytes);
  moved->size = bytes;
  moved->owner = owner;
  return moved + 1;
}

int sizeOf(void *block) { return block ? static_cast<int>(headerOf(block)->size) : 0; }
// Rounds up to a multiple of 8: 13 becomes 16, 16 stays 16.
int roundUp(int size) { return (size + 7) & ~7; }
int initialize(void *) { return SQLITE_OK; }
void shutDown(void *) {}

} // namespace

bool installMemoryAccounting() {
  static const sqlite3_mem_methods methods = {allocate, deallocate, reallocate, sizeOf,
                                              roundUp,  initialize, shutDown,   nullptr};
  return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}

bool charge(MemoryBudget &budget, std::size_t bytes) {
  const auto amount = static_cast<std::int64_t>(bytes);
  std::int64_t used = budget.used.load();
  do {
    // The compare-exchange retries from the newly seen total, so concurrent charges cannot both
    // slip past the limit.
    if (used + amount > budget.limit) {
      budget.exceeded = true;
      return false;
    }
  } while (!budget.used.compare_exchange_weak(used, used + amount));
  return true;
}

void release(MemoryBudget &budget, std::size_t bytes) {
  budget.used -= static_cast<std::int64_t>(bytes);
}

BudgetScope::BudgetScope(MemoryBudget *budget) : previous_(current) { current = budget; }

BudgetScope::~BudgetScope() { current = previous_; }

} // namespace kelserver
