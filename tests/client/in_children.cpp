// in_children.cpp - one child process per case; outcomes come back over a
// pipe as lines of text.
#include "in_children.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer through __SANITIZE_ADDRESS__ and Clang through __has_feature;
// either one pulls in LeakSanitizer's interface.
#define KEL_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_HAS_LSAN 1
#endif
#endif
#ifdef KEL_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace kel::test {

namespace {

// result, milliseconds, leaked, failure, then one line per error; texts
// carry no newlines.
std::string encode(const ChildResult &o) {
  std::ostringstream out;
  // The bool is streamed as 1 or 0, and decode compares against "1".
  out << o.result << '\n' << o.milliseconds << '\n' << o.leaked << '\n' << o.failure << '\n';
  for (const Error &e : o.errors)
    out << e.sqlState << '\t' << e.nativeCode << '\t' << e.message << '\n';
  return out.str();
}

ChildResult decode(const std::string &text) {
  ChildResult o;
  std::istringstream in(text);
  std::string line;
  // An empty report yields an outcome with only the failure text set.
  if (!std::getline(in, line)) {
    o.failure = "the child reported nothing";
    return o;
  }
  o.result = std::stoi(line);
  std::getline(in, line);
  o.milliseconds = std::stol(line);
  std::getline(in, line);
  o.leaked = line == "1";
  std::getline(in, o.failure);
  while (std::getline(in, line)) {
    // For the line "S1000\t0\tInvalid connection id", tab1 is 5 and tab2 is 7, so the code is the
    // single character at 6 and the message starts at 8.
    const auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    o.errors.push_back(
        {line.substr(0, tab1), line.substr(tab2 + 1), std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1))});
  }
  return o;
}

struct Child {
  pid_t pid;
  int pipe;
  std::size_t index;
};

Child start(std::size_t index, const std::function<ChildResult(std::size_t)> &body) {
  int ends[2];
  if (::pipe(ends) != 0)
    std::abort();
  std::fflush(nullptr); // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    // The body runs only in the child, so any library state it changes never reaches the parent or
    // the other cases.
    ChildResult o = body(index);
#ifdef KEL_HAS_LSAN
    // The recoverable check reports leaks without ending the process, so the outcome is still
    // written back.
    o.leaked = __lsan_do_recoverable_leak_check() != 0;
#endif
    const std::string text = encode(o);
    std::size_t at = 0;
    // write may take fewer bytes than asked, so the loop resumes from at; it gives up on an error
    // or a zero return.
    while (at < text.size()) {
      const ssize_t n = ::write(ends[1], text.data() + at, text.size() - at);
      if (n <= 0)
        break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  // Closing the parent's copy of the write end lets the read end reach end-of-file once the child
  // exits.
  return {pid, ends[0], index};
}

ChildResult finish(const Child &child) {
  std::string text;
  char chunk[4096];
  ssize_t n;
  // Reading until end-of-file is what waits for the child to finish.
  while ((n = ::read(child.pipe, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<std::size_t>(n));
  ::close(child.pipe);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ChildResult o = decode(text);
  // A signal or a nonzero exit replaces any failure text the child sent, even when its report
  // arrived whole.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    o.failure = "the child died (status " + std::to_string(status) + ")";
  return o;
}

} // namespace

std::vector<ChildResult> runInChildren(std::size_t count, std::size_t parallel,
                                   const std::function<ChildResult(std::size_t)> &body) {
  // Outcomes are stored by case index, so the returned order does not depend on which child ends
  // first.
  std::vector<ChildResult> outcomes(count);
  std::vector<Child> running;
  std::size_t next = 0;
  while (next < count || !running.empty()) {
    // The running set is topped up to parallel children. With count 5 and parallel 2, cases 0 and
    // 1 start, and each finished case makes room for the next.
    while (next < count && running.size() < parallel)
      running.push_back(start(next++, body));
    // Reading to the end of the oldest child's pipe waits for it.
    outcomes[running.front().index] = finish(running.front());
    // Children are collected oldest first, so a slow early case delays the collection of later
    // ones, although those keep running.
    running.erase(running.begin());
  }
  return outcomes;
}

} // namespace kel::test
