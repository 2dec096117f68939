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

data=$(mktemp -d /tmp/kelserver-wine-XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT
password="wine secret"
echo "$password" | "$server" user set tester --data "$data" --low-cost >/dev/null

# A free even port from 2000 to 4998; a lost race ends the server, so retry.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  port=$(( (RANDOM % 1500 + 1000) * 2 ))
  "$server" serve --data "$data" --listen 127.0.0.1 --port "$port" 2>>"$data/server.log" &
  pid=$!
  for wait_step in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break 2; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
done
if [ -z "$pid" ]; then
  echo "kelserver did not start"; cat "$data/server.log"; exit 1
fi

status=0
for arch in i686 x86_64; do
  echo "-- $arch keldbc.dll against kelserver on port $port"
  (cd "$build/wine-e2e-$arch" && timeout 300 "$root/scripts/wine-run" kelserver_e2e.exe "$port" tester "$password") || status=1
done
[ "$status" -eq 0 ] || cat "$data/server.log"
exit "$status"
