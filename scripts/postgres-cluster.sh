#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on loopback, for the tests and benchmarks
# of kelserver's PostgreSQL backend.
#
#   scripts/postgres-cluster.sh start STATE   makes and starts a cluster
#   scripts/postgres-cluster.sh stop STATE    stops it and removes it
#
# start runs initdb in a new directory under /tmp (as the user postgres
# when run as root: PostgreSQL refuses to run as root), starts the server
# on a free loopback port with room for 1100 connections, and writes STATE,
# shell assignments that a script can source and a test can read line by
# line (NAME='value', no quote inside a value):
#   PG_DIR=...             the cluster's directory (data, socket, log)
#   PG_PORT=...            its TCP port on 127.0.0.1
#   PG_ADMIN_CONNINFO=...  the superuser kel_admin over the Unix socket
#                          (trusted: for setting up roles and databases)
#   PG_CONNINFO=...        127.0.0.1 and the port, without user or database:
#                          what kelserver --postgres takes (passwords are
#                          checked on TCP connections)
# Durability is off (fsync, full page writes): the cluster lives as long as
# one test run. KEL_PG_BIN names the directory of the server programs
# (default: the newest /usr/lib/postgresql/*/bin).
set -euo pipefail

usage() {
  echo "usage: $0 start|stop STATE" >&2
  exit 2
}
[ $# -eq 2 ] || usage
command=$1
state=$2

bin=${KEL_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "postgres-cluster: no PostgreSQL server programs (install postgresql-15)" >&2
  exit 1
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  as_owner=(runuser -u postgres --)
fi

stop_cluster() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(sed -n "s/^PG_DIR='\\(.*\\)'$/\\1/p" "$state")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state"
}

case "$command" in
stop)
  stop_cluster
  exit 0
  ;;
start) ;;
*) usage ;;
esac

stop_cluster # a cluster left behind by an interrupted run
mkdir -p "$(dirname "$state")"
dir=$(mktemp -d /tmp/kel-postgres-XXXXXX)
chmod 0755 "$dir"
mkdir "$dir/socket"
printf 'kel admin\n' >"$dir/admin-password"
if [ ${#as_owner[@]} -gt 0 ]; then chown -R postgres "$dir"; fi

if ! "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U kel_admin --pwfile="$dir/admin-password" \
  --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 \
  >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2
  rm -rf "$dir"
  exit 1
fi
cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir/socket'
max_connections = 1100
shared_buffers = 32MB
fsync = off
synchronous_commit = off
full_page_writes = off
log_min_messages = warning
EOF

# A lost race for the port fails the start; another port is tried.
for attempt in $(seq 1 10); do
  port=$((20000 + RANDOM % 20000))
  if "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "-p $port" \
    -t 60 -w start >/dev/null 2>&1; then
    cat >"$state" <<EOF
PG_DIR='$dir'
PG_PORT='$port'
PG_ADMIN_CONNINFO='host=$dir/socket port=$port user=kel_admin dbname=postgres'
PG_CONNINFO='host=127.0.0.1 port=$port'
EOF
    exit 0
  fi
done
echo "postgres-cluster: the server did not start" >&2
cat "$dir/server.log" >&2 || true
rm -rf "$dir"
exit 1
