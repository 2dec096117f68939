// server_request_fuzzer.cpp - arbitrary request streams through a whole
// server session.
//
// The input is a request stream (frame_stream.h), written whole into one
// end of a socket pair and closed; the session runs on the other end in this
// thread until it ends, while a second thread takes in its replies. Each run
// starts without a database: a login (user "u", password "pw", login flag 1)
// creates it, and it is removed afterwards, so runs do not depend on each
// other. The sanitizers watch the memory; every reply must be a well-formed
// frame of at most 1024 bytes. Seeds include SQL that tries to leave its
// session (other files, settings, extensions); no file may appear outside
// the data directory's databases.
#include "messages.h"
#include "frame_stream.h"
#include "loopback.h"
#include "memory_budget.h"
#include "session.h"
#include "sqlite_engine.h"
#include "user_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sodium.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kel::fuzz;
namespace fs = std::filesystem;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

fs::path dataDir;

void removeDataDir() {
  std::error_code ignored;
  fs::remove_all(dataDir, ignored);
}

// Reads the session's replies until it closes, checking each frame's
// header in the clear part: magic, and a length from 12 to 1024.
void takeReplies(int socket) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[8192];
  ssize_t got;
  while ((got = ::recv(socket, chunk, sizeof chunk, 0)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::size_t at = 0;
  while (at < bytes.size()) {
    check(bytes.size() - at >= keldbc::kMinReplySize);
    check(keldbc::loadBE16(bytes.data() + at) == keldbc::kMagic);
    const std::size_t length = keldbc::loadBE16(bytes.data() + at + keldbc::offset::kLength);
    check(length >= keldbc::kMinReplySize && length <= keldbc::kMaxReplySize);
    at += length;
  }
  check(at == bytes.size());
}

// The backend every run's session logs in through, on dataDir.
std::unique_ptr<kelserver::Engine> engine;

void removeDatabases() {
  for (const auto &entry : fs::directory_iterator(dataDir))
    if (entry.path().filename() != "kelserver.users")
      fs::remove(entry.path());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  check(sodium_init() >= 0);
  // As the server does, so the session's memory budget is exercised too.
  check(kelserver::installMemoryAccounting());
  // In memory where the system offers it: every run creates a database.
  std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  pattern += "/kel-fuzz-server-XXXXXX";
  check(::mkdtemp(pattern.data()) != nullptr);
  dataDir = pattern;
  std::atexit(removeDataDir);
  std::string error;
  check(kelserver::setUserPassword(kelserver::userFilePath(dataDir.string()), "u", "pw",
                                   kelserver::HashCost::Minimum, &error));
  engine = kelserver::makeSqliteEngine(dataDir.string(), kelserver::SqlLimits{});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  int ends[2];
  check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  const std::vector<std::uint8_t> wire = wireStream(data, size, 0, kRequests);
  // Written before the session starts, so the stream must fit the socket
  // buffer: the fuzzer's inputs are far smaller.
  check(kel::test::writeAll(static_cast<kel::test::Socket>(ends[1]), wire.data(), wire.size()));
  ::shutdown(ends[1], SHUT_WR);
  std::thread replies(takeReplies, ends[1]);

  kelserver::SessionSettings settings;
  settings.engine = engine.get();
  settings.requestTimeout = 1;
  settings.maxStatements = 8;
  settings.statementTimeout = 1;
  settings.maxSessionMemory = std::int64_t{16} << 20;
  kelserver::runSession(ends[0], "fuzz", settings); // closes ends[0]
  replies.join();
  ::close(ends[1]);
  check(!fs::exists("/tmp/kel-fuzz-outside.db"));
  removeDatabases();
  return 0;
}
