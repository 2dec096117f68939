// pointer_list.cpp - the doubly linked list behind the connection list and
// the error queue.
#include "pointer_list.h"

#include <new>

namespace keldbc {

// Only the entries are freed; the items stay with whoever owns them, as ErrorQueue's destructor
// shows by freeing its records first.
PointerList::~PointerList() { removeAll(); }

bool PointerList::append(void *item) {
  // The new entry's previous pointer is the old tail, which is null for an empty list.
  auto *entry = new (std::nothrow) PointerListEntry{last, nullptr, item};
  if (entry == nullptr)
    return false;
  if (last != nullptr)
    last->next = entry;
  else
    first = entry;
  last = entry;
  ++count;
  return true;
}

// Positions count from 0 at first; with duplicate items the first match wins, and -1 means the
// item is not listed.
std::int32_t PointerList::find(const void *item) const {
  std::int32_t position = 0;
  for (const PointerListEntry *e = first; e != nullptr; e = e->next, ++position)
    if (e->item == item)
      return position;
  return -1;
}

PointerListEntry *PointerList::entryOf(const void *item) const {
  for (PointerListEntry *e = first; e != nullptr; e = e->next)
    if (e->item == item)
      return e;
  return nullptr;
}

// The entry must be a non-null entry of this list; both neighbours, or first and last at the ends,
// are relinked before it is deleted.
void PointerList::remove(PointerListEntry *entry) {
  if (entry->previous != nullptr)
    entry->previous->next = entry->next;
  else
    first = entry->next;
  if (entry->next != nullptr)
    entry->next->previous = entry->previous;
  else
    last = entry->previous;
  delete entry;
  --count;
}

void PointerList::removeTail() {
  if (last != nullptr)
    remove(last);
}

// The entries are freed without touching their items, and count, first and last are reset so the
// list can be used again.
void PointerList::removeAll() {
  PointerListEntry *e = first;
  while (e != nullptr) {
    PointerListEntry *next = e->next;
    delete e;
    e = next;
  }
  count = 0;
  first = nullptr;
  last = nullptr;
}

} // namespace keldbc
