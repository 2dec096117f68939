#!/usr/bin/env bash
# Runs the end-to-end scenarios from both Windows builds under Wine against
# the native kelserver: builds kelserver_e2e.exe with each MinGW-w64
# compiler beside a copy of that build's keldbc.dll, starts kelserver on a
# free even loopback port with a temporary data directory, runs both
# programs, stops the server; then the same with kelserver in front of a
# throwaway PostgreSQL cluster of the script's own.
#
#   tests/server/wine-end-to-end.sh [BUILD_DIR]   (default: build/)
#
# Needs the native and both Windows builds in BUILD_DIR, and Wine set up as
# scripts/test.sh sets it up (WINEPREFIX).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
server="$build/native/server/kelserver"

for arch in i686 x86_64; do
  out="$build/wine-e2e-$arch"
  mkdir -p "$out"
  "$arch-w64-mingw32-g++-posix" -std=c++17 -O1 -Wall -Wextra -Werror -Wshadow -Wconversion \
    -Wno-sign-conversion -static -static-libgcc -static-libstdc++ \
    -I"$root/client/include" -I"$root/tests/server" -I"$root/tests/support" \
    "$root/tests/server/wine_end_to_end.cpp" "$root/tests/server/end_to_end_scenarios.cpp" \
    -o "$out/kelserver_e2e.exe"
  cp "$build/win-$arch/client/keldbc.dll" "$out/"
done

. "$root/tests/support/wine_against_kelserver.sh"
status=0
run_against_kelserver keldbc.dll wine-e2e kelserver_e2e.exe sqlite || status=1
run_against_kelserver keldbc.dll wine-e2e kelserver_e2e.exe postgres || status=1
exit "$status"
