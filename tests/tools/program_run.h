// program_run.h - running a program as a child process with given input,
// collecting what it writes, within a time limit.
#ifndef KELSQL_TEST_PROGRAM_RUN_H
#define KELSQL_TEST_PROGRAM_RUN_H

#include <string>
#include <vector>

namespace kelsql::test {

struct ProgramRun {
  int exitStatus = -1; // the exit code; -1 when it did not exit by itself
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs arguments[0] with arguments in a new session without a controlling
// terminal, input on its standard input (then closed), and the environment
// of this process less every KELSQL_ variable, plus environment
// ("NAME=value" each). It is killed after timeoutMs.
ProgramRun runProgram(const std::vector<std::string> &arguments, const std::string &input,
                      const std::vector<std::string> &environment = {}, int timeoutMs = 30000);

} // namespace kelsql::test

#endif
