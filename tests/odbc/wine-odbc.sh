#!/usr/bin/env bash
# Runs the ODBC scenarios from both Windows builds under Wine against the
# native kelserver: builds kelodbc_wine.exe with each MinGW-w64 compiler
# beside copies of that build's kelodbc.dll and keldbc.dll, starts kelserver
# on a free even loopback port with a temporary data directory, runs the
# program (which loads the driver as a driver manager does and, on i686,
# measures the stack around every call), stops the server.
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

password="wine odbc secret"
data=""
pid=""
stop_server() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
cleanup() {
  stop_server
  [ -z "$data" ] || rm -rf "$data"
}
trap cleanup EXIT

# Starts kelserver on a fresh data directory with user tester, at a free
# even port from 2000 to 4998; a lost race for the port ends the server, so
# it retries. Sets data, pid and port.
start_server() {
  data=$(mktemp -d /tmp/kelserver-wine-odbc-XXXXXX)
  echo "$password" | "$server" user set tester --data "$data" --low-cost >/dev/null
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$(( (RANDOM % 1500 + 1000) * 2 ))
    "$server" serve --data "$data" --listen 127.0.0.1 --port "$port" 2>>"$data/server.log" &
    pid=$!
    for wait_step in $(seq 1 100); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_server
  done
  echo "kelserver did not start"; cat "$data/server.log"
  return 1
}

status=0
for arch in i686 x86_64; do
  start_server
  echo "-- $arch kelodbc.dll against kelserver on port $port"
  if ! (cd "$build/wine-odbc-$arch" && timeout 300 "$root/scripts/wine-run" kelodbc_wine.exe "$port" tester "$password"); then
    status=1
    cat "$data/server.log"
  fi
  stop_server
  rm -rf "$data"
  data=""
done
exit "$status"
