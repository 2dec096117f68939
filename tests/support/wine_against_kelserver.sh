# Sourced by the scripts that run a Windows test program under Wine against
# the native kelserver. Defines run_against_kelserver; the caller sets root,
# build and server (the native kelserver) first.
#
#   run_against_kelserver WHAT DIR PROGRAM
#
# For each of i686 and x86_64: starts kelserver on a fresh data directory
# with the user tester at a free even loopback port, runs
# $build/DIR-<arch>/PROGRAM PORT tester PASSWORD under Wine (five minutes at
# most), shows the server's log when it fails, and stops the server. WHAT
# names the program in the output. Returns 1 when either run failed.

wine_password="wine secret"
wine_data=""
wine_pid=""

wine_stop_server() {
  if [ -n "$wine_pid" ]; then kill -TERM "$wine_pid" 2>/dev/null || true; wait "$wine_pid" 2>/dev/null || true; fi
  wine_pid=""
}
wine_cleanup() {
  wine_stop_server
  [ -z "$wine_data" ] || rm -rf "$wine_data"
  wine_data=""
}
trap wine_cleanup EXIT

# Starts kelserver at a free even port from 2000 to 4998; a lost race for
# the port ends the server, so it retries. Sets wine_data, wine_pid and
# wine_port.
wine_start_server() {
  wine_data=$(mktemp -d /tmp/kelserver-wine-XXXXXX)
  echo "$wine_password" | "$server" user set tester --data "$wine_data" --low-cost >/dev/null
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    wine_port=$(( (RANDOM % 1500 + 1000) * 2 ))
    "$server" serve --data "$wine_data" --listen 127.0.0.1 --port "$wine_port" 2>>"$wine_data/server.log" &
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

run_against_kelserver() { # what, directory prefix, program
  local what=$1 dir=$2 program=$3 status=0 arch
  for arch in i686 x86_64; do
    wine_start_server
    echo "-- $arch $what against kelserver on port $wine_port"
    if ! (cd "$build/$dir-$arch" &&
      timeout 300 "$root/scripts/wine-run" "$program" "$wine_port" tester "$wine_password"); then
      status=1
      cat "$wine_data/server.log"
    fi
    wine_cleanup
  done
  return "$status"
}
