// pointer_list.h - a doubly linked list of untyped item pointers.
//
// The list owns its entries, never its items: whoever takes an entry out
// frees the item if it owns it. The connection list and the error queue are
// both PointerLists.
#ifndef KELDBC_POINTER_LIST_H
#define KELDBC_POINTER_LIST_H

#include <cstdint>

namespace keldbc {

struct PointerListEntry {
  PointerListEntry *previous;
  PointerListEntry *next;
  void *item;
};

struct PointerList {
  std::int32_t count = 0;
  PointerListEntry *first = nullptr;
  PointerListEntry *last = nullptr;

  constexpr PointerList() = default;
  PointerList(const PointerList &) = delete;
  PointerList &operator=(const PointerList &) = delete;
  // Teardown: frees the entries only (removeAll).
  ~PointerList();

  // Links a new entry for item after the last one. False when no memory
  // could be had; the list is then exactly as before.
  bool append(void *item);

  // The 0-based position of the first entry holding item (by address), or
  // -1 when there is none.
  std::int32_t find(const void *item) const;

  // The first entry holding item, or null.
  PointerListEntry *entryOf(const void *item) const;

  // Unlinks and frees entry, which must belong to this list.
  void remove(PointerListEntry *entry);

  // Unlinks and frees the last entry; nothing on an empty list.
  void removeTail();

  // Frees every entry and leaves the list empty.
  void removeAll();
};

} // namespace keldbc

#endif
