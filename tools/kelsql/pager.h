// pager.h - long results on a terminal: its size, and a pager to read
// them in.
#ifndef KELSQL_PAGER_H
#define KELSQL_PAGER_H

#include <string>

namespace kelsql {

struct TerminalSize {
  int rows = 0;    // 0: not a terminal
  int columns = 0;
};

// The size of the terminal on fd; zeros when fd is not one.
TerminalSize terminalSize(int fd);

// The columns results may take before \x auto turns to records: the
// terminal's on standard output, else COLUMNS when it holds a number, else
// 0 (no limit).
int outputColumns();

// The pager to run: pagerVariable (PAGER) when set, none when it is empty;
// else "less -S" when less is on path (PATH); else none ("").
std::string pagerCommand(const char *pagerVariable, const char *path);

// Shows text through command (run by the shell, its output the terminal),
// waiting until the reader leaves it; false when the pager could not run,
// and text was not shown.
bool showInPager(const std::string &command, const std::string &text);

} // namespace kelsql

#endif
