// memory_budget.h - the memory one session may hold.
//
// SQLite's allocations go through counting functions installed once per
// process. Each allocation is charged to the budget of the session whose
// thread makes it, and given back when that session frees it; an allocation
// beyond the budget fails, and SQLite answers the statement that asked for
// it with SQLITE_NOMEM while the session and every other go on. The texts
// a session keeps bound for later executions are charged to the same
// budget by the session itself.
#ifndef KELSERVER_MEMORY_BUDGET_H
#define KELSERVER_MEMORY_BUDGET_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kelserver {

struct MemoryBudget {
  explicit MemoryBudget(std::int64_t limit_) : limit(limit_) {}

  const std::int64_t limit;          // bytes
  std::atomic<std::int64_t> used{0}; // bytes
  std::atomic<bool> exceeded{false}; // an allocation was refused since the last reset
};

// Routes SQLite's allocations through the counting functions. Must run
// before SQLite is first used in the process. False when SQLite refuses.
bool installMemoryAccounting();

// Charges bytes to budget; false, charging nothing and marking it exceeded,
// when they do not fit.
bool charge(MemoryBudget &budget, std::size_t bytes);

// Gives back bytes charged before.
void release(MemoryBudget &budget, std::size_t bytes);

// While it lives, SQLite's allocations on this thread are charged to budget.
class BudgetScope {
public:
  explicit BudgetScope(MemoryBudget *budget);
  ~BudgetScope();
  BudgetScope(const BudgetScope &) = delete;
  BudgetScope &operator=(const BudgetScope &) = delete;

private:
  MemoryBudget *previous_;
};

} // namespace kelserver

#endif
