// round_trip_bench.cpp - a round trip of KelDBC_RowCount (12-byte request,
// 12-byte reply) and of KelDBC_GetValue (20-byte request, 1000-byte reply)
// against the minimal responder, beside the baselines (a) and (b) of
// ping_pong.h with the same sizes; pinned to one CPU and unpinned. All
// three use the one TCP connection that KelDBC_Connect opened, so they meet
// the same responder thread: unpinned, where each thread runs decides the
// figure, and two connections could be placed differently.
//
//   round_trip_bench              timed comparison
//   round_trip_bench --measure F  only the calls of function F, for
//                                 callgrind (scripts/bench.sh)
#include "connection.h"
#include "messages.h"
#include "keldbc.h"
#include "machine.h"
#include "ping_pong.h"
#include "responder.h"
#include "stats.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

using namespace kel::bench;

namespace {

constexpr std::size_t kValueText = 983; // a 1000-byte GET_VALUE reply
constexpr int kRuns = 7;
constexpr int kCallgrindCalls = 2000;

struct Shape {
  const char *name;
  std::uint16_t opcode;
  std::size_t requestLength;
  std::size_t replyLength;
};
const Shape kRowCount{"RowCount 12/12 B", keldbc::DBC_ROW_COUNT, 12, 12};
const Shape kGetValue{"GetValue 20/1000 B", keldbc::DBC_GET_VALUE, 20, valueReplyLength(kValueText)};

struct BenchConnection {
  Responder responder;
  KelDBC_Handle handle = nullptr;
  int socket = -1;
};

bool open(BenchConnection &s) {
  s.responder = startResponder(kValueText);
  if (s.responder.pid <= 0)
    return false;
  const std::string server = "127.0.0.1:" + std::to_string(s.responder.port);
  KelDBC_Init(nullptr);
  s.handle = KelDBC_Connect(server.c_str(), 1, "BENCH", "here", "u", "pw", 0);
  if (s.handle == nullptr)
    return false;
  s.socket = static_cast<int>(reinterpret_cast<keldbc::Connection *>(s.handle)->socket);
  return true;
}

void close(BenchConnection &s) {
  KelDBC_Stop(); // closes the shared socket too
  stopResponder(s.responder);
}

} // namespace

// The measured loops, kept out of line under plain names so that callgrind
// can count them alone.
extern "C" {
__attribute__((noinline)) int kel_measure_library_row_count(KelDBC_Handle h, int calls) {
  int ok = 0;
  for (int i = 0; i < calls; ++i)
    ok += KelDBC_RowCount(h, 1) == 42;
  return ok;
}

__attribute__((noinline)) int kel_measure_library_get_value(KelDBC_Handle h, int calls) {
  int ok = 0;
  char value[256];
  std::int32_t type = 0;
  for (int i = 0; i < calls; ++i)
    ok += KelDBC_GetValue(h, 1, 1, 1, &type, value) == 1;
  return ok;
}

__attribute__((noinline)) int kel_measure_protocol_row_count(int socket, int calls) {
  static const auto request = wireRequest(kRowCount.opcode, kRowCount.requestLength);
  std::uint8_t reply[keldbc::kMaxReplySize];
  int ok = 0;
  for (int i = 0; i < calls; ++i)
    ok += protocolRoundTrip(socket, request, reply);
  return ok;
}

__attribute__((noinline)) int kel_measure_protocol_get_value(int socket, int calls) {
  static const auto request = wireRequest(kGetValue.opcode, kGetValue.requestLength);
  std::uint8_t reply[keldbc::kMaxReplySize];
  int ok = 0;
  for (int i = 0; i < calls; ++i)
    ok += protocolRoundTrip(socket, request, reply);
  return ok;
}

__attribute__((noinline)) int kel_measure_plain_row_count(int socket, int calls) {
  static const auto request = wireRequest(kRowCount.opcode, kRowCount.requestLength);
  std::uint8_t reply[keldbc::kMaxReplySize];
  int ok = 0;
  for (int i = 0; i < calls; ++i)
    ok += plainRoundTrip(socket, request, reply, kRowCount.replyLength);
  return ok;
}

__attribute__((noinline)) int kel_measure_plain_get_value(int socket, int calls) {
  static const auto request = wireRequest(kGetValue.opcode, kGetValue.requestLength);
  std::uint8_t reply[keldbc::kMaxReplySize];
  int ok = 0;
  for (int i = 0; i < calls; ++i)
    ok += plainRoundTrip(socket, request, reply, kGetValue.replyLength);
  return ok;
}
} // extern "C"

namespace {

// Microseconds per call of loop(calls).
double timed(const std::function<int(int)> &loop, int calls) {
  const auto start = std::chrono::steady_clock::now();
  const int ok = loop(calls);
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (ok != calls)
    std::fprintf(stderr, "round_trip_bench: %d of %d calls failed\n", calls - ok, calls);
  return us / calls;
}

struct Figures {
  double plain, protocol, library; // medians of the runs, microseconds
};

Figures measure(BenchConnection &s, const Shape &shape, int calls) {
  const bool rows = shape.opcode == keldbc::DBC_ROW_COUNT;
  const std::function<int(int)> plain = [&](int n) {
    return rows ? kel_measure_plain_row_count(s.socket, n) : kel_measure_plain_get_value(s.socket, n);
  };
  const std::function<int(int)> protocol = [&](int n) {
    return rows ? kel_measure_protocol_row_count(s.socket, n) : kel_measure_protocol_get_value(s.socket, n);
  };
  const std::function<int(int)> library = [&](int n) {
    return rows ? kel_measure_library_row_count(s.handle, n) : kel_measure_library_get_value(s.handle, n);
  };
  for (const auto *loop : {&plain, &protocol, &library}) // warm up
    (*loop)(calls / 10 + 1);
  std::vector<double> a, b, lib;
  // Interleaved, so that a change of load hits all three alike.
  for (int run = 0; run < kRuns; ++run) {
    a.push_back(timed(plain, calls));
    b.push_back(timed(protocol, calls));
    lib.push_back(timed(library, calls));
  }
  return {median(a), median(b), median(lib)};
}

int measureOne(const std::string &function) {
  pinToCpu(0);
  BenchConnection s;
  if (!open(s))
    return 1;
  int ok = 0;
  if (function == "kel_measure_library_row_count")
    ok = kel_measure_library_row_count(s.handle, kCallgrindCalls);
  else if (function == "kel_measure_library_get_value")
    ok = kel_measure_library_get_value(s.handle, kCallgrindCalls);
  else if (function == "kel_measure_protocol_row_count")
    ok = kel_measure_protocol_row_count(s.socket, kCallgrindCalls);
  else if (function == "kel_measure_protocol_get_value")
    ok = kel_measure_protocol_get_value(s.socket, kCallgrindCalls);
  else if (function == "kel_measure_plain_row_count")
    ok = kel_measure_plain_row_count(s.socket, kCallgrindCalls);
  else if (function == "kel_measure_plain_get_value")
    ok = kel_measure_plain_get_value(s.socket, kCallgrindCalls);
  close(s);
  std::printf("calls %d ok %d\n", kCallgrindCalls, ok);
  return ok == kCallgrindCalls ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measure") == 0)
    return measureOne(argv[2]);

  std::printf("== 1. Round trip against its limits (minimal responder on loopback)\n");
  std::printf("   %s\n", machineLine().c_str());
  std::printf("   microseconds per call, median of %d interleaved runs\n", kRuns);
  std::printf("   %-20s %-9s %9s %9s %9s %10s %10s\n", "call", "CPUs", "(a) plain", "(b) proto",
              "library", "lib/(b)", "lib/(a)");
  for (const bool pinned : {true, false}) {
    pinToCpu(pinned ? 0 : -1); // the responder inherits it
    BenchConnection s;
    if (!open(s)) {
      std::printf("   cannot reach the responder\n");
      close(s);
      return 1;
    }
    for (const Shape *shape : {&kRowCount, &kGetValue}) {
      const Figures f = measure(s, *shape, pinned ? 20000 : 2000);
      std::printf("   %-20s %-9s %9.2f %9.2f %9.2f %10.3f %10.3f\n", shape->name,
                  pinned ? "one" : "any", f.plain, f.protocol, f.library, f.library / f.protocol,
                  f.library / f.plain);
    }
    close(s);
  }
  pinToCpu(-1);
  return 0;
}
