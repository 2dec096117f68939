#!/usr/bin/env bash
# The system in one command: installs what building and running need,
# builds kelserver, kelsql and the ODBC driver kelodbc, creates the sample
# database from tools/sample/sample.sql when the data directory does not hold
# it yet, starts kelserver on 127.0.0.1 with the user "demo" (password
# "demo"), registers the driver and the DSN "kelsample" for unixODBC in files
# of the build directory (printing the isql line that opens it), and opens
# kelsql on the database "sample". On a terminal kelsql is interactive;
# otherwise it runs tools/sample/tour.sql and exits. kelserver is stopped
# afterwards unless --keep-server is given. The data directory is kept
# between runs, so changes to the sample stay.
#
#   scripts/run.sh                 interactive (or the tour, without a terminal)
#   scripts/run.sh --fresh         start over with a new data directory
#   scripts/run.sh --keep-server   leave kelserver running afterwards (a later
#                                  run uses it again)
#   KEL_BUILD_DIR=dir              where the build goes (default: build/)
#   KEL_PORT=n                     the first port to try (default 3050, even)
set -euo pipefail

fresh=0
keep_server=0
for argument in "$@"; do
  case $argument in
  --fresh) fresh=1 ;;
  --keep-server) keep_server=1 ;;
  -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "run.sh: unknown option $argument (--fresh, --keep-server)" >&2
    exit 2
    ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEL_BUILD_DIR:-$root/build}/run
data=$build/data
first_port=${KEL_PORT:-3050}

say() { printf '==== %s\n' "$*" >&2; }

say "installing what is missing"
"$root/scripts/install-deps.sh" --run

# The build's output goes to a log; a terminal sees one line that follows
# its steps, and a failure shows the end of the log.
build_log=$build/build.log
mkdir -p "$build"
show_progress() {
  if [ -t 2 ]; then
    while IFS= read -r line; do
      case $line in
      \[*/*\]*) printf '\r\033[K  %.70s' "$line" >&2 ;;
      esac
    done
    printf '\r\033[K' >&2
  else
    cat >/dev/null
  fi
}
build_step() {
  if ! "$@" 2>&1 | tee -a "$build_log" | show_progress; then
    echo "the build failed; the end of $build_log:" >&2
    tail -n 30 "$build_log" >&2
    exit 2
  fi
}
targets=(kelserver kelsql kelodbc)
say "building ${targets[*]} (log: $build_log)"
: >"$build_log"
build_step cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_BUILD_TESTS=OFF
build_step cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
kelserver=$build/server/kelserver
kelsql=$build/tools/kelsql/kelsql
kelodbc=$build/odbc/libkelodbc.so

pid_file=$data/kelserver.pid
port_file=$data/kelserver.port
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A server left running by --keep-server is used again, unless --fresh.
reused=0
server_pid=""
port=""
if [ -f "$pid_file" ] && [ -f "$port_file" ]; then
  old_pid=$(cat "$pid_file")
  old_port=$(cat "$port_file")
  if kill -0 "$old_pid" 2>/dev/null && listening "$old_port"; then
    if [ "$fresh" = 1 ]; then
      say "stopping the kelserver left running (pid $old_pid)"
      kill -TERM "$old_pid" 2>/dev/null || true
      for _ in $(seq 100); do kill -0 "$old_pid" 2>/dev/null || break; sleep 0.1; done
    else
      reused=1
      server_pid=$old_pid
      port=$old_port
    fi
  fi
  [ "$reused" = 1 ] || rm -f "$pid_file" "$port_file"
fi

if [ "$fresh" = 1 ]; then
  say "starting over: removing $data"
  rm -rf "$data"
fi
mkdir -p "$data"
if [ ! -f "$data/kelserver.users" ]; then
  printf 'demo\n' | "$kelserver" user set demo --data "$data" >/dev/null
fi
say "the data lives in $data (scripts/run.sh --fresh starts over)"

stop_server() {
  [ -n "$server_pid" ] || return 0
  [ "$keep_server" = 0 ] || return 0
  kill -TERM "$server_pid" 2>/dev/null || true
  for _ in $(seq 100); do # up to 10 s, then no more patience
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  rm -f "$pid_file" "$port_file"
}
trap stop_server EXIT

# The client reaches even ports only; a port something else holds is
# skipped, ten at most.
[ "$reused" = 0 ] || say "using the kelserver left running (pid $server_pid)"
for candidate in $([ "$reused" = 1 ] || seq "$first_port" 2 $((first_port + 18))); do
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
  keep_server=0 stop_server
done
if [ -z "$port" ]; then
  echo "kelserver could not listen on any port from $first_port on; its log:" >&2
  cat "$data/kelserver.log" >&2
  exit 2
fi
say "kelserver listens on 127.0.0.1:$port (log: $data/kelserver.log)"
echo "$server_pid" >"$pid_file"
echo "$port" >"$port_file"

export KELSQL_SERVER=127.0.0.1:$port KELSQL_USER=demo KELSQL_PASSWORD=demo \
  KELSQL_DATABASE=sample

if [ ! -f "$data/sample.db" ]; then
  say "creating the sample database"
  if ! "$kelsql" --create --on-error-stop -f "$root/tools/sample/sample.sql" >/dev/null; then
    echo "creating the sample database failed; scripts/run.sh --fresh starts over" >&2
    exit 2
  fi
fi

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
  if [ "$keep_server" = 1 ]; then
    say "kelsql on the sample database; \\q or Ctrl-D leaves, kelserver keeps running"
  else
    say "kelsql on the sample database; \\q or Ctrl-D leaves and stops kelserver"
  fi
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
if [ "$keep_server" = 1 ]; then
  say "kelserver keeps running (pid $server_pid, 127.0.0.1:$port); stop it with: kill $server_pid"
else
  say "stopping kelserver"
  stop_server
fi
exit "$status"
