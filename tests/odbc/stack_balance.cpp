// stack_balance.cpp - measured calls of the ODBC entry points on i686.
#include "stack_balance.h"

#include <cstdint>
#include <type_traits>

namespace kelodbc::test {

#if defined(__i386__)

extern "C" std::int32_t kel_call_measured(void *function, const std::uint32_t *words,
                                          std::int32_t count, std::int32_t *stackDelta);

// Pushes count 32-bit words (the last first, as a call pushes its
// arguments), calls function, stores how far the stack pointer ended from
// where it stood before the pushes (0 when the callee removed exactly its
// arguments), restores it and returns EAX. Every argument of an ODBC entry
// point takes one 32-bit slot on i686.
asm(R"(
  .text
  .globl _kel_call_measured
_kel_call_measured:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 12(%ebp), %esi
  movl 16(%ebp), %ecx
  movl %esp, %edi
1:
  testl %ecx, %ecx
  jz 2f
  decl %ecx
  pushl (%esi,%ecx,4)
  jmp 1b
2:
  call *8(%ebp)
  movl %esp, %ecx
  subl %edi, %ecx
  movl 20(%ebp), %edx
  movl %ecx, (%edx)
  leal -12(%ebp), %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

namespace {

enum Entry {
#define ODBC_ENTRY_INDEX(name) k_##name,
  ODBC_API_ENTRIES(ODBC_ENTRY_INDEX)
#undef ODBC_ENTRY_INDEX
  kEntries
};

const char *const kNames[kEntries] = {
#define ODBC_ENTRY_NAME(name) #name,
    ODBC_API_ENTRIES(ODBC_ENTRY_NAME)
#undef ODBC_ENTRY_NAME
};

// The test program's one watched table: the originals, and the first
// imbalance seen per entry point.
void *originals[kEntries];
std::int32_t imbalances[kEntries];
long calls;

template <typename T> std::uint32_t word(T value) {
  static_assert(sizeof(T) <= 4, "an argument wider than one stack slot");
  if constexpr (std::is_pointer_v<T>)
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
  else
    return static_cast<std::uint32_t>(value);
}

template <int Index, typename Function> struct Watched;
template <int Index, typename Result, typename... Arguments>
struct Watched<Index, Result(SQL_API *)(Arguments...)> {
  static Result SQL_API call(Arguments... arguments) {
    const std::uint32_t words[] = {word(arguments)..., 0};
    std::int32_t delta = 0;
    const std::int32_t result =
        kel_call_measured(originals[Index], words, sizeof...(Arguments), &delta);
    ++calls;
    if (delta != 0 && imbalances[Index] == 0)
      imbalances[Index] = delta;
    return static_cast<Result>(result);
  }
};

std::int32_t __attribute__((cdecl)) leavesArguments(std::int32_t a, std::int32_t b, std::int32_t c) {
  return a + b + c;
}
std::int32_t __attribute__((stdcall)) removesArguments(std::int32_t a, std::int32_t b, std::int32_t c) {
  return a + b + c;
}

} // namespace

bool measurementWorks() {
  const std::uint32_t words[] = {1, 2, 3};
  std::int32_t cDelta = 1, stdDelta = 1;
  const std::int32_t c = kel_call_measured(reinterpret_cast<void *>(&leavesArguments), words, 3, &cDelta);
  const std::int32_t s = kel_call_measured(reinterpret_cast<void *>(&removesArguments), words, 3, &stdDelta);
  return c == 6 && s == 6 && cDelta == -12 && stdDelta == 0;
}

bool watchStackBalance(OdbcApi &api) {
#define ODBC_ENTRY_WATCH(name)                                                                    \
  originals[k_##name] = reinterpret_cast<void *>(api.name);                                       \
  if (api.name)                                                                                   \
    api.name = &Watched<k_##name, decltype(&::name)>::call;
  ODBC_API_ENTRIES(ODBC_ENTRY_WATCH)
#undef ODBC_ENTRY_WATCH
  return true;
}

std::string stackImbalances() {
  std::string report;
  for (int i = 0; i < kEntries; ++i)
    if (imbalances[i] != 0)
      report += std::string(kNames[i]) + " moved the stack by " + std::to_string(imbalances[i]) +
                " bytes; ";
  return report;
}

long measuredCalls() { return calls; }

#else

bool watchStackBalance(OdbcApi &) { return false; }
bool measurementWorks() { return true; }
std::string stackImbalances() { return ""; }
long measuredCalls() { return 0; }

#endif

} // namespace kelodbc::test
