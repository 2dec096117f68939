#!/usr/bin/env bash
# The system in one command: installs what building and running need,
# builds kelserver, kelsql and the ODBC driver kelodbc, creates the sample
# database from tools/sample/sample.sql in a fresh data directory, starts
# kelserver on 127.0.0.1 with the user "demo" (password "demo"), registers
# the driver and the DSN "kelsample" for unixODBC in files of the build
# directory (printing the isql line that opens it), and opens kelsql on the
# database "sample". On a terminal kelsql is interactive; otherwise it runs
# tools/sample/tour.sql and exits. kelserver is stopped either way.
#
#   scripts/run.sh                 interactive (or the tour, without a terminal)
#   KEL_BUILD_DIR=dir              where the build goes (default: build/)
#   KEL_PORT=n                     the first port to try (default 3050, even)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEL_BUILD_DIR:-$root/build}/run
data=$build/data
first_port=${KEL_PORT:-3050}

say() { printf '==== %s\n' "$*" >&2; }

say "installing what is missing"
"$root/scripts/install-deps.sh" --run

targets=(kelserver kelsql)
[ -f "$root/odbc/CMakeLists.txt" ] && targets+=(kelodbc)
say "building ${targets[*]}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
kelserver=$build/server/kelserver
kelsql=$build/tools/kelsql/kelsql
kelodbc=$build/odbc/libkelodbc.so

say "starting kelserver"
rm -rf "$data"
mkdir -p "$data"
printf 'demo\n' | "$kelserver" user set demo --data "$data" >/dev/null

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

server_pid=""
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill -TERM "$server_pid" 2>/dev/null || true
  for _ in $(seq 100); do # up to 10 s, then no more patience
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
trap stop_server EXIT

# The client reaches even ports only; a port something else holds is
# skipped, ten at most.
port=""
for candidate in $(seq "$first_port" 2 $((first_port + 18))); do
  listening "$candidate" && continue
  # A session of its own: Ctrl-C in kelsql drops the statement being typed
  # and must not reach the server through the terminal.
  setsid "$kelserver" serve --data "$data" --listen 127.0.0.1 --port "$candidate" \
    2>>"$data/kelserver.log" &
  server_pid=$!
  for _ in $(seq 100); do # up to 10 s for the listener
    if listening "$candidate"; then
      port=$candidate
      break
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  stop_server
done
if [ -z "$port" ]; then
  echo "kelserver could not listen on any port from $first_port on; its log:" >&2
  cat "$data/kelserver.log" >&2
  exit 2
fi
say "kelserver listens on 127.0.0.1:$port (log: $data/kelserver.log)"

export KELSQL_SERVER=127.0.0.1:$port KELSQL_USER=demo KELSQL_PASSWORD=demo \
  KELSQL_DATABASE=sample

say "creating the sample database"
"$kelsql" --create -f "$root/tools/sample/sample.sql" >/dev/null

# The driver "KEL" and the DSN "kelsample" for unixODBC, from the templates,
# in files of the build directory that ODBCSYSINI and ODBCINI name.
if [ -f "$kelodbc" ]; then
  odbc=$build/odbc-registration
  mkdir -p "$odbc"
  sed "s|@DRIVER@|$kelodbc|" "$root/scripts/odbc/odbcinst.ini.in" >"$odbc/odbcinst.ini"
  sed -e "s|@DSN@|kelsample|" -e "s|@SERVER@|127.0.0.1:$port|" -e "s|@DATABASE@|sample|g" \
    "$root/scripts/odbc/odbc.ini.in" >"$odbc/odbc.ini"
  say "the sample database over ODBC while kelserver runs (from another terminal):"
  printf '    ODBCSYSINI=%s ODBCINI=%s isql -v kelsample demo demo\n' "$odbc" "$odbc/odbc.ini" >&2
fi

status=0
if [ -t 0 ]; then
  say "kelsql on the sample database; \\q or Ctrl-D leaves and stops kelserver"
  "$kelsql" || status=$?
else
  say "a short tour of the sample database"
  "$kelsql" --echo -f "$root/tools/sample/tour.sql" || status=$?
  if [ -n "${odbc:-}" ]; then
    say "the same database through the ODBC driver: isql, the tables and a count"
    printf 'help\nSELECT count(*) AS orders FROM orders\n' |
      ODBCSYSINI=$odbc ODBCINI=$odbc/odbc.ini timeout 60 isql -v -b kelsample demo demo || status=$?
  fi
fi
say "stopping kelserver"
stop_server
exit "$status"
