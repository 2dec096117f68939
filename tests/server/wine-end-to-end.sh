#!/usr/bin/env bash
# Runs the end-to-end scenarios from both Windows builds under Wine against
# the native kelserver: builds kelserver_e2e.exe with each MinGW-w64
# compiler beside a copy of that build's keldbc.dll, starts kelserver on a
# free even loopback port with a temporary data directory, runs both
# programs, stops the server.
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
    -I"$root/client/include" -I"$root/tests/server" \
    "$root/tests/server/wine_end_to_end.cpp" "$root/tests/server/end_to_end_scenarios.cpp" \
    -o "$out/kelserver_e2e.exe"
  cp "$build/win-$arch/client/keldbc.dll" "$out/"
done

password="wine secret"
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
  data=$(mktemp -d /tmp/kelserver-wine-XXXXXX)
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
  echo "-- $arch keldbc.dll against kelserver on port $port"
  if ! (cd "$build/wine-e2e-$arch" && timeout 300 "$root/scripts/wine-run" kelserver_e2e.exe "$port" tester "$password"); then
    status=1
    cat "$data/server.log"
  fi
  stop_server
  rm -rf "$data"
  data=""
done
exit "$status"
