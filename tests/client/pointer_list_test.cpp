// The list behind the connection list and the error queue.
#include "alloc_failure.h"
#include "pointer_list.h"

#include <gtest/gtest.h>

#include <vector>

using keldbc::PointerList;
using keldbc::PointerListEntry;

namespace {

// The items from first to last, checking that the backward links, the
// count and the ends agree with the forward walk.
std::vector<void *> itemsOf(const PointerList &list) {
  std::vector<void *> items;
  const PointerListEntry *previous = nullptr;
  // Each entry's previous link must name the entry walked just before it, or null for the first
  // entry.
  for (const PointerListEntry *e = list.first; e != nullptr; e = e->next) {
    EXPECT_EQ(e->previous, previous);
    items.push_back(e->item);
    previous = e;
  }
  // last must be the final entry walked, and null when the list is empty.
  EXPECT_EQ(list.last, previous);
  EXPECT_EQ(list.count, static_cast<int>(items.size()));
  return items;
}

// Only the addresses of these three are used, as distinct items.
int a, b, c;

TEST(PointerList, AppendKeepsOrderAndFindGivesFirstPosition) {
  PointerList list;
  ASSERT_TRUE(list.append(&a));
  ASSERT_TRUE(list.append(&b));
  // An item may be appended twice. find returns the index of its first occurrence (0 here, not 2),
  // and -1 for an absent item or null.
  ASSERT_TRUE(list.append(&a));
  EXPECT_EQ(itemsOf(list), (std::vector<void *>{&a, &b, &a}));
  EXPECT_EQ(list.find(&a), 0);
  EXPECT_EQ(list.find(&b), 1);
  EXPECT_EQ(list.find(&c), -1);
  EXPECT_EQ(list.find(nullptr), -1);
}

TEST(PointerList, RemoveRelinksFromAnyPosition) {
  struct Case { int index; std::vector<void *> left; };
  // Removing index 0, 1 or 2 of a, b, c covers the head, a middle entry and the tail.
  for (const Case &k : {Case{0, {&b, &c}}, Case{1, {&a, &c}}, Case{2, {&a, &b}}}) {
    PointerList list;
    list.append(&a);
    list.append(&b);
    list.append(&c);
    PointerListEntry *e = list.first;
    for (int i = 0; i < k.index; ++i)
      e = e->next;
    list.remove(e);
    EXPECT_EQ(itemsOf(list), k.left) << "removing index " << k.index;
  }
}

TEST(PointerList, RemoveTailEmptiesOneByOneAndIgnoresEmptyList) {
  PointerList list;
  // removeTail on an empty list must do nothing.
  list.removeTail();
  EXPECT_TRUE(itemsOf(list).empty());
  list.append(&a);
  list.append(&b);
  list.removeTail();
  EXPECT_EQ(itemsOf(list), std::vector<void *>{&a});
  list.removeTail();
  EXPECT_TRUE(itemsOf(list).empty());
  EXPECT_EQ(list.first, nullptr);
}

TEST(PointerList, RemoveAllLeavesAnEmptyUsableList) {
  PointerList list;
  for (int i = 0; i < 5; ++i)
    list.append(&a);
  // After removeAll, first, last and count must be reset so that append works again.
  list.removeAll();
  EXPECT_TRUE(itemsOf(list).empty());
  list.append(&c);
  EXPECT_EQ(itemsOf(list), std::vector<void *>{&c});
}

TEST(PointerList, FailedAppendLeavesListAsItWas) {
  PointerList list;
  list.append(&a);
  {
    // While this guard is in scope the next allocation fails, so append returns false and must
    // leave the list as it was.
    kel::test::AllocationFailure failNext;
    EXPECT_FALSE(list.append(&b));
  }
  EXPECT_EQ(itemsOf(list), std::vector<void *>{&a});
  EXPECT_EQ(list.find(&b), -1);
}

} // namespace
