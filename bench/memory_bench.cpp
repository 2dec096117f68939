// memory_bench.cpp - heap allocations per request export on the steady
// path (goal: none), and the library's memory with 1,000 open connections,
// against the minimal responder. Every allocation of the process is
// counted (allocation_counter.h); the responder is another process.
#include "allocation_counter.h"
#include "keldbc.h"
#include "machine.h"
#include "responder.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace kel::bench;

namespace {

// kWarmUp calls run before each measured batch of kCalls, so allocations made only on a handle's
// first calls are not counted.
constexpr int kCalls = 100000;
constexpr int kWarmUp = 100;
constexpr int kConnections = 1000;

// Pairs the name printed in the table with a call that sends one request on a connected handle.
struct Export {
  const char *name;
  std::function<void(KelDBC_Handle)> call;
};

// The output buffers are static, so the lambdas capture nothing and every call writes into the
// same storage. Statement 7 is the id that the responder returns for DBC_CREATE_STM.
std::vector<Export> requestExports() {
  static char text1[33], text2[33], text3[33], name[33], value[256];
  static std::int32_t n[5];
  return {
      {"KelDBC_CreateStm", [](KelDBC_Handle h) { KelDBC_CreateStm(h); }},
      {"KelDBC_DeleteStm", [](KelDBC_Handle h) { KelDBC_DeleteStm(h, 7); }},
      {"KelDBC_CloseCursor", [](KelDBC_Handle h) { KelDBC_CloseCursor(h, 7); }},
      {"KelDBC_SetCursorName", [](KelDBC_Handle h) { KelDBC_SetCursorName(h, 7, "CUR1"); }},
      {"KelDBC_GetCursorName", [](KelDBC_Handle h) { KelDBC_GetCursorName(h, 7, name); }},
      {"KelDBC_Prepare", [](KelDBC_Handle h) { KelDBC_Prepare(h, 7, "SELECT A FROM T"); }},
      {"KelDBC_Execute", [](KelDBC_Handle h) { KelDBC_Execute(h, 7); }},
      {"KelDBC_ExecDirect", [](KelDBC_Handle h) { KelDBC_ExecDirect(h, 7, "SELECT A FROM T"); }},
      {"KelDBC_BindParam", [](KelDBC_Handle h) { KelDBC_BindParam(h, 7, "42"); }},
      {"KelDBC_RowCount", [](KelDBC_Handle h) { KelDBC_RowCount(h, 7); }},
      {"KelDBC_ColCount", [](KelDBC_Handle h) { KelDBC_ColCount(h, 7); }},
      {"KelDBC_CursorNext", [](KelDBC_Handle h) { KelDBC_CursorNext(h, 7); }},
      {"KelDBC_GetColAttr",
       [](KelDBC_Handle h) { KelDBC_GetColAttr(h, 7, 1, text1, text2, text3, &n[0], &n[1], &n[2], &n[3], &n[4]); }},
      {"KelDBC_GetValue", [](KelDBC_Handle h) { KelDBC_GetValue(h, 7, 1, 1, &n[0], value); }},
      {"KelDBC_SelTables", [](KelDBC_Handle h) { KelDBC_SelTables(h, 7); }},
      {"KelDBC_SelColumns", [](KelDBC_Handle h) { KelDBC_SelColumns(h, 7, "T"); }},
      {"KelDBC_Cancel", [](KelDBC_Handle h) { KelDBC_Cancel(h, 7); }},
  };
}

std::string serverOf(const Responder &r) { return "127.0.0.1:" + std::to_string(r.port); }

// Pins to CPU 0 before starting the responder, so the forked responder runs on the same CPU.
// Returns 1 when the connection fails.
int allocationsPerExport() {
  pinToCpu(0);
  Responder responder = startResponder(20);
  KelDBC_Init(nullptr);
  KelDBC_Handle h = KelDBC_Connect(serverOf(responder).c_str(), 1, "BENCH", "here", "u", "pw", 0);
  if (h == nullptr) {
    std::printf("   cannot reach the responder\n");
    stopResponder(responder);
    return 1;
  }
  std::printf("   heap allocations over %d calls each, after %d calls of warm-up (goal: 0)\n", kCalls,
              kWarmUp);
  std::size_t total = 0;
  // The vector and its std::function objects are built once, before the first resetHeapCounts, so
  // building them is not counted.
  for (const Export &e : requestExports()) {
    for (int i = 0; i < kWarmUp; ++i)
      e.call(h);
    resetHeapCounts();
    for (int i = 0; i < kCalls; ++i)
      e.call(h);
    // Counts only the kCalls measured calls, because the counts were reset after the warm-up.
    const std::size_t n = heapCounts().allocations;
    total += n;
    std::printf("   %-22s %8zu allocations  (%.4f per call)\n", e.name, n,
                static_cast<double>(n) / kCalls);
  }
  // The denominator is kCalls times the number of exports, which is 17 here.
  std::printf("   %-22s %8zu allocations in %d calls\n", "all request exports", total,
              kCalls * static_cast<int>(requestExports().size()));
  // The control: a call refused with an error of the library's own, which
  // the queue keeps on the heap by design, must be seen by the counter.
  static char value[256];
  std::int32_t type = 0;
  resetHeapCounts();
  for (int i = 0; i < kCalls; ++i)
    KelDBC_GetValue(h, 7, 0, 1, &type, value);
  std::printf("   %-22s %8zu allocations  (%.4f per call; an error record and its list entry)\n",
              "control: queued error", heapCounts().allocations,
              static_cast<double>(heapCounts().allocations) / kCalls);
  // Unpinning afterwards keeps memoryOfConnections and its new responder free of the CPU 0
  // restriction.
  KelDBC_Stop();
  stopResponder(responder);
  pinToCpu(-1);
  return 0;
}

// Raises the file limit first, because each of the kConnections connections holds a descriptor.
// The loop stops at the first failed connect, and the result is 1 when fewer than kConnections
// opened.
int memoryOfConnections() {
  raiseFileLimit();
  Responder responder = startResponder(20);
  KelDBC_Init(nullptr);
  std::vector<KelDBC_Handle> handles;
  handles.reserve(kConnections); // the bench's own memory stays out of the figures
  // Taken after the reserve, so the vector's storage counts in the baseline rather than in the
  // difference.
  const long rssBefore = residentKiB();
  resetHeapCounts();
  // liveBytes is read right after the reset, as the baseline; the peak and live figures below are
  // both measured from it.
  const std::size_t liveBefore = heapCounts().liveBytes;
  for (int i = 0; i < kConnections; ++i) {
    KelDBC_Handle h = KelDBC_Connect(serverOf(responder).c_str(), 1, "BENCH", "here", "u", "pw", 0);
    if (h == nullptr)
      break;
    handles.push_back(h);
  }
  // This snapshot has every connection still open, before KelDBC_Stop releases them.
  const HeapCounts open = heapCounts();
  const long rssOpen = residentKiB();
  KelDBC_Stop();
  // The second snapshot shows what KelDBC_Stop gives back.
  const HeapCounts closed = heapCounts();
  stopResponder(responder);

  const double count = static_cast<double>(handles.size());
  std::printf("   %zu connections open: %zu allocations, heap %zu bytes live (%.0f per connection), peak %zu bytes "
              "above the start; resident memory +%ld KiB (%.2f KiB per connection)\n",
              handles.size(), open.allocations, open.liveBytes - liveBefore,
              static_cast<double>(open.liveBytes - liveBefore) / count, open.peakBytes - liveBefore,
              rssOpen - rssBefore, static_cast<double>(rssOpen - rssBefore) / count);
  // The difference is printed signed, because the live bytes after the stop can fall below the
  // start.
  std::printf("   after KelDBC_Stop: heap %zd bytes live above the start\n",
              static_cast<std::ptrdiff_t>(closed.liveBytes) - static_cast<std::ptrdiff_t>(liveBefore));
  return handles.size() == kConnections ? 0 : 1;
}

} // namespace

int main() {
  std::printf("== 3. Memory (minimal responder on loopback)\n");
  std::printf("   %s\n", machineLine().c_str());
  const int allocations = allocationsPerExport();
  const int connections = memoryOfConnections();
  // Each part returns 0 or 1, so the OR is nonzero when either part failed.
  return allocations | connections;
}
