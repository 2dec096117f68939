// main.cpp - setup: installs the KEL ODBC driver from its distribution
// directory. Takes no arguments; the exit code tells how far the run came.
#include "setup_run.h"

int main() { return kelsetup::runSetup(); }
