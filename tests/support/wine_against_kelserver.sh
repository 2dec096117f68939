# Sourced by the scripts that run a Windows test program under Wine against
# the native kelserver. Defines run_against_kelserver; the caller sets root,
# build and server (the native kelserver) first.
#
#   run_against_kelserver WHAT DIR PROGRAM [sqlite|postgres]
#
# For each of i686 and x86_64: starts kelserver on a fresh data directory
# with the user tester at a free even loopback port, runs
# $build/DIR-<arch>/PROGRAM PORT tester PASSWORD BACKEND under Wine (five
# minutes at most), shows the server's log when it fails, and stops the
# server. WHAT names the program in the output. Returns 1 when either run
# failed.
#
# With postgres (default sqlite), kelserver serves a throwaway PostgreSQL
# cluster (scripts/postgres-cluster.sh), started at the first such run and
# stopped when the calling script exits. The role tester is made with the
# same password, and before each run every database that
# "PROGRAM --databases" prints is made anew, empty: the server does not
# make databases there.

wine_password="wine secret"
wine_data=""
wine_pid=""
wine_pg_state=""

wine_stop_server() {
  if [ -n "$wine_pid" ]; then kill -TERM "$wine_pid" 2>/dev/null || true; wait "$wine_pid" 2>/dev/null || true; fi
  wine_pid=""
}
wine_cleanup() {
  wine_stop_server
  [ -z "$wine_data" ] || rm -rf "$wine_data"
  wine_data=""
}
wine_exit() {
  wine_cleanup
  [ -z "$wine_pg_state" ] || "$root/scripts/postgres-cluster.sh" stop "$wine_pg_state"
}
trap wine_exit EXIT

# Runs psql as the cluster's superuser, the SQL on standard input, with
# the psql variables given as NAME=VALUE arguments.
wine_psql() {
  local variables=() assignment
  for assignment in "$@"; do variables+=(-v "$assignment"); done
  PGOPTIONS="-c client_min_messages=warning" \
    psql "$PG_ADMIN_CONNINFO" -X -q -v ON_ERROR_STOP=1 "${variables[@]}" >/dev/null
}

# Starts the cluster once and makes the role tester; sets PG_CONNINFO and
# PG_ADMIN_CONNINFO.
wine_start_postgres() {
  [ -z "$wine_pg_state" ] || return 0
  wine_pg_state="$build/wine-postgres.state"
  "$root/scripts/postgres-cluster.sh" start "$wine_pg_state" || return 1
  . "$wine_pg_state"
  echo "CREATE ROLE tester LOGIN PASSWORD :'password';" | wine_psql "password=$wine_password"
}

# Makes each database that the program in directory dir names anew.
wine_make_databases() { # dir, program
  local names name
  names=$(cd "$1" && "$root/scripts/wine-run" "$2" --databases | tr -d '\r') || return 1
  for name in $names; do
    printf '%s\n' 'DROP DATABASE IF EXISTS :"name" WITH (FORCE);' \
      'CREATE DATABASE :"name" OWNER tester;' | wine_psql "name=$name" || return 1
  done
}

# Starts kelserver at a free even port from 2000 to 4998; a lost race for
# the port ends the server, so it retries. Sets wine_data, wine_pid and
# wine_port. Arguments are added to the server's.
wine_start_server() {
  wine_data=$(mktemp -d /tmp/kelserver-wine-XXXXXX)
  echo "$wine_password" | "$server" user set tester --data "$wine_data" --low-cost >/dev/null
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    wine_port=$(( (RANDOM % 1500 + 1000) * 2 ))
    "$server" serve --data "$wine_data" --listen 127.0.0.1 --port "$wine_port" "$@" \
      2>>"$wine_data/server.log" &
    wine_pid=$!
    for wait_step in $(seq 1 100); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$wine_port") 2>/dev/null; then return 0; fi
      kill -0 "$wine_pid" 2>/dev/null || break
      sleep 0.1
    done
    wine_stop_server
  done
  echo "kelserver did not start"; cat "$wine_data/server.log"
  return 1
}

run_against_kelserver() { # what, directory prefix, program, backend
  local what=$1 dir=$2 program=$3 backend=${4:-sqlite} status=0 arch
  local serve=()
  if [ "$backend" = postgres ]; then
    wine_start_postgres || { echo "no PostgreSQL cluster"; return 1; }
    serve=(--postgres "$PG_CONNINFO")
  fi
  for arch in i686 x86_64; do
    if [ "$backend" = postgres ] && ! wine_make_databases "$build/$dir-$arch" "$program"; then
      echo "-- $arch $what: the databases could not be made"
      status=1
      continue
    fi
    wine_start_server "${serve[@]}" || { status=1; continue; }
    echo "-- $arch $what against kelserver on $backend, port $wine_port"
    if ! (cd "$build/$dir-$arch" &&
      timeout 300 "$root/scripts/wine-run" "$program" "$wine_port" tester "$wine_password" \
        "$backend"); then
      status=1
      cat "$wine_data/server.log"
    fi
    wine_cleanup
  done
  return "$status"
}
