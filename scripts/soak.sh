#!/usr/bin/env bash
# Builds the soak (with the benchmarks, optimised) and runs it: kelserver
# under a few hundred clients mixing reads, writes, abrupt disconnects and
# garbage, then killed with SIGKILL in the middle of writes and restarted;
# the database is checked after each. Fails when a check fails.
#
#   scripts/soak.sh                 40 s of mixed load, then about 10 s of writes
#   KEL_SOAK_SECONDS=600            a longer run
#   KEL_SOAK_CLIENTS=500            more clients (default 300)
#   KEL_SERVER_PROGRAM=path         the kelserver to soak (default: the one
#                                   built with the soak)
#   KEL_BUILD_DIR=dir               where the build goes (default: build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEL_BUILD_DIR:-$root/build}/bench

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target soak
"$build/soak" --seconds "${KEL_SOAK_SECONDS:-40}" --clients "${KEL_SOAK_CLIENTS:-300}"
