#!/usr/bin/env bash
# Builds the benchmarks (optimised) and prints all six groups of figures:
#   1. round trip of the library against the baselines (a) and (b), timed
#      and in callgrind instructions;
#   2. values per second through kelserver, and kelsql printing 100,000
#      rows as CSV against the library's fetch loop over them;
#   3. heap allocations per request export, memory of 1,000 connections;
#   4. kelserver with 1 to 1,000 concurrent clients;
#   5. the ODBC driver's time per fetched value against the library's, and
#      pyodbc's rows per second (when the driver is built);
#   6. values per second through kelserver on SQLite and on PostgreSQL
#      against libpq reading the same table directly, and kelserver's
#      memory with 1,000 idle sessions on each backend (a throwaway
#      PostgreSQL cluster of its own).
# Every figure is a ratio against a baseline measured in the same run; none
# of them can fail. Other load on the machine shows in the timings: run it
# on a quiet machine (the load average is printed with each group).
#
#   scripts/bench.sh                  everything
#   scripts/bench.sh --plot FILE.svg  also draws group 4 into FILE.svg
#   KEL_BUILD_DIR=dir                 where the build goes (default: build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEL_BUILD_DIR:-$root/build}/bench
plot=""
if [ "${1:-}" = "--plot" ]; then plot=$2; fi

"$root/scripts/install-deps.sh"
cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

echo "kel benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -srm)"
echo
"$build/round_trip_bench"

# Instructions per call in user space, each measured loop alone; the
# responder's own process is not counted.
echo
echo "== 1b. User-space instructions per round trip (callgrind, 2000 calls each, pinned)"
instructions() { # measured function -> instructions per call
  local out="$build/callgrind"
  rm -rf "$out" && mkdir -p "$out"
  valgrind --tool=callgrind --toggle-collect="$1" --callgrind-out-file="$out/cg.%p" \
    "$build/round_trip_bench" --measure "$1" >/dev/null 2>&1
  cat "$out"/cg.* | awk '/^(summary|totals):/ { if ($2 > n) n = $2 } END { printf "%.0f", n / 2000 }'
}
printf '   %-20s %10s %10s %10s %10s\n' call "(a) plain" "(b) proto" library "lib/(b)"
for shape in row_count get_value; do
  a=$(instructions "kel_measure_plain_$shape")
  b=$(instructions "kel_measure_protocol_$shape")
  lib=$(instructions "kel_measure_library_$shape")
  name=$([ $shape = row_count ] && echo "RowCount 12/12 B" || echo "GetValue 20/1000 B")
  printf '   %-20s %10s %10s %10s %10.2f\n' "$name" "$a" "$b" "$lib" "$(awk "BEGIN { print $lib / $b }")"
done

echo
"$build/server_bench" values
echo
"$build/kelsql_bench"
echo
"$build/memory_bench"
echo
"$build/server_bench" scale --plot-data "$build/scale.tsv"
if [ -n "$plot" ]; then
  python3 "$root/bench/plot_scale.py" "$build/scale.tsv" "$plot"
  echo "   plot: $plot"
fi
if [ -x "$build/odbc_bench" ]; then
  echo
  taskset -c 0 "$build/odbc_bench"
fi
if [ -x "$build/gateway_bench" ]; then
  echo
  "$build/gateway_bench"
fi
