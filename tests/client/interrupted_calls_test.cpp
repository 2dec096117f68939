// Waits and connects that a signal interrupts, as in a host process with an
// interval timer: the call goes on to its own outcome and keeps its limit.
#include "loopback.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>

namespace keldbc::platform {
namespace {

using Clock = std::chrono::steady_clock;
using kel::test::Socket;

// Each SIGALRM arms the next one kIntervalMs later, until signalsLeft runs
// out: a bounded train of interruptions.
constexpr int kIntervalMs = 20;
std::atomic<int> signalsLeft{0};

void armTimer() {
  itimerval once{};
  once.it_value.tv_usec = kIntervalMs * 1000;
  setitimer(ITIMER_REAL, &once, nullptr);
}

extern "C" void onAlarm(int) {
  if (signalsLeft.fetch_sub(1) > 1)
    armTimer();
}

// Interrupts the calling thread's blocking calls for count intervals. No
// SA_RESTART: the calls return EINTR, as under many hosts' timers.
class SignalTrain {
public:
  explicit SignalTrain(int count) {
    struct sigaction action{};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
    signalsLeft = count;
    armTimer();
  }
  ~SignalTrain() {
    signalsLeft = 0;
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  int left() const { return signalsLeft; }

private:
  struct sigaction previous_{};
};

// Runs fn on a thread that SIGALRM never reaches, so every signal lands on
// the thread under test.
std::thread threadWithoutAlarms(std::function<void()> fn) {
  sigset_t alarm, previous;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, &previous);
  std::thread thread(std::move(fn));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

const std::uint8_t kLoopback[4] = {127, 0, 0, 1};

TEST(InterruptedCalls, WaitKeepsItsDeadlineThroughSignals) {
  std::uint16_t port = 0;
  const Socket listener = kel::test::listenOnEvenPort(&port);
  ASSERT_NE(listener, kel::test::kNoSocket);
  Socket socket = createTcpSocket();
  ASSERT_EQ(connectIPv4(&socket, kLoopback, port), ConnectResult::Connected);
  const Socket peer = kel::test::acceptWithin(listener, 2000);
  ASSERT_NE(peer, kel::test::kNoSocket);

  // The peer sends nothing: a one-second wait must time out after about a
  // second although signals cut it short every 20 ms. A wait that restarted
  // its full timeout after each signal would last until the train ends.
  const auto start = Clock::now();
  WaitResult result;
  {
    SignalTrain train(4000 / kIntervalMs);
    result = waitReadable(socket, 1);
    EXPECT_GT(train.left(), 0) << "the signals ended before the wait";
  }
  const auto waited = Clock::now() - start;
  EXPECT_EQ(result, WaitResult::TimedOut);
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));

  closeSocket(socket);
  kel::test::closeTestSocket(peer);
  kel::test::closeTestSocket(listener);
}

TEST(InterruptedCalls, ConnectCompletesAfterASignal) {
  std::uint16_t port = 0;
  const Socket listener = kel::test::listenOnEvenPort(&port);
  ASSERT_NE(listener, kel::test::kNoSocket);
  // With no room left in the accept queue the server side drops new
  // handshakes, so a connect blocks until the queue drains and the client
  // tries again (about a second later).
  ASSERT_EQ(::listen(static_cast<int>(listener), 0), 0);
  Socket queued[8];
  int filled = 0;
  bool full = false;
  while (filled < 8 && !full) {
    queued[filled] = createTcpSocket();
    const int fd = static_cast<int>(queued[filled]);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    std::memcpy(&to.sin_addr, kLoopback, 4);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    ++filled;
    pollfd entry{fd, POLLOUT, 0};
    full = ::poll(&entry, 1, 200) == 0; // still not connected

  }
  ASSERT_TRUE(full) << "the accept queue never filled";

  // The queue drains from a thread of its own, after the signals have begun.
  std::atomic<bool> stop{false};
  std::thread drainer = threadWithoutAlarms([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 100 && !stop; ++i) {
      const Socket accepted = kel::test::acceptWithin(listener, 100);
      if (accepted != kel::test::kNoSocket)
        kel::test::closeTestSocket(accepted);
    }
  });

  Socket socket = createTcpSocket();
  ConnectResult result;
  {
    SignalTrain train(10);
    result = connectIPv4(&socket, kLoopback, port);
  }
  EXPECT_EQ(result, ConnectResult::Connected);
  EXPECT_EQ(waitWritable(socket, 1), WaitResult::Ready);

  stop = true;
  drainer.join();
  closeSocket(socket);
  for (int i = 0; i < filled; ++i)
    closeSocket(queued[i]);
  kel::test::closeTestSocket(listener);
}

} // namespace
} // namespace keldbc::platform
