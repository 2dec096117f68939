#!/usr/bin/env bash
# Runs the ODBC scenarios from both Windows builds under Wine against the
# native kelserver: builds kelodbc_wine.exe with each MinGW-w64 compiler
# beside copies of that build's kelodbc.dll and keldbc.dll, starts kelserver
# on a free even loopback port with a temporary data directory, runs the
# program (which loads the driver as a driver manager does and, on i686,
# measures the stack around every call), stops the server; then the same
# with kelserver in front of a throwaway PostgreSQL cluster of the script's
# own.
#
# Wine's own odbc32 hands everything to the system's unixODBC and never
# loads a Windows driver, so the program takes the driver manager's place.
#
#   tests/odbc/wine-odbc.sh [BUILD_DIR]   (default: build/)
#
# Needs the native and both Windows builds in BUILD_DIR, and Wine set up as
# scripts/test.sh sets it up (WINEPREFIX).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
server="$build/native/server/kelserver"

if [ ! -f "$root/odbc/CMakeLists.txt" ]; then
  echo "no ODBC driver in this tree: nothing to run"
  exit 0
fi

for arch in i686 x86_64; do
  out="$build/wine-odbc-$arch"
  mkdir -p "$out"
  "$arch-w64-mingw32-g++-posix" -std=c++17 -O1 -Wall -Wextra -Werror -Wshadow -Wconversion \
    -Wno-sign-conversion -static -static-libgcc -static-libstdc++ \
    -I"$root/tests/odbc" -I"$root/tests/support" \
    "$root/tests/odbc/wine_odbc_driver.cpp" "$root/tests/odbc/odbc_scenarios.cpp" \
    "$root/tests/odbc/stack_balance.cpp" "$root/tests/support/module_win32.cpp" \
    -o "$out/kelodbc_wine.exe"
  cp "$build/win-$arch/odbc/kelodbc.dll" "$build/win-$arch/client/keldbc.dll" "$out/"
done

. "$root/tests/support/wine_against_kelserver.sh"
status=0
run_against_kelserver kelodbc.dll wine-odbc kelodbc_wine.exe sqlite || status=1
run_against_kelserver kelodbc.dll wine-odbc kelodbc_wine.exe postgres || status=1
exit "$status"
