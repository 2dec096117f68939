// Reading and writing numbers in the application's memory.
//
// Buffers the application hands over (indicator and length arrays, row and
// parameter status arrays, bound values in row-wise or packed layouts, the
// bind offset and rows-fetched counters) carry no alignment promise: a
// client may pack parameter rows byte by byte, putting an SQLLEN at any
// address. The driver therefore never dereferences such a pointer as a
// typed lvalue; every access goes through loadApp/storeApp, which copy
// bytes and are exact at any address.
#ifndef KELODBC_APP_MEMORY_H
#define KELODBC_APP_MEMORY_H

#include "odbc_headers.h"

#include <cstring>
#include <type_traits>

namespace kelodbc {

// The T stored at p, which may be misaligned. p must not be null.
template <typename T> T loadApp(const void *p) {
  static_assert(std::is_trivially_copyable<T>::value, "plain data only");
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Stores value at p, which may be misaligned. p must not be null.
template <typename T> void storeApp(void *p, T value) {
  static_assert(std::is_trivially_copyable<T>::value, "plain data only");
  std::memcpy(p, &value, sizeof value);
}

// Element i of an application array of T, for status arrays.
template <typename T> void storeAppAt(void *array, SQLULEN i, T value) {
  storeApp<T>(static_cast<char *>(array) + i * sizeof(T), value);
}

// The address bytes beyond p, for offsets and strides the application set.
inline void *appAddress(void *p, SQLLEN bytes) { return static_cast<char *>(p) + bytes; }

// The bind offset the application set through an offset pointer, or 0.
inline SQLLEN appOffset(const SQLLEN *offsetPointer) {
  return offsetPointer != nullptr ? loadApp<SQLLEN>(offsetPointer) : 0;
}

} // namespace kelodbc

#endif
