#!/usr/bin/env bash
# Sets up what is needed and runs every test: the client library and the
# reference server natively, natively under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows builds (i686 and x86_64) under
# Wine; fuzzes each fuzz target and soaks the server for a bounded time;
# then checks what the built libraries export, and builds the Debian
# packages, checks them with lintian and installs, uses and purges them in a
# clean Debian 12 root (made once with debootstrap, kept in the build tree).
#
# The tests of kelserver in front of PostgreSQL bring their own throwaway
# PostgreSQL 15 clusters (scripts/postgres-cluster.sh, as the user postgres
# when run as root): each native and sanitizer ctest run starts one through
# its "postgres" fixture, and each Wine script starts and stops one.
#
#   scripts/test.sh            everything
#   KEL_BUILD_DIR=dir          where the builds go (default: build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEL_BUILD_DIR:-$root/build}
jobs=$(nproc)

"$root/scripts/install-deps.sh"

configure() { # name, extra cmake arguments...
  local name=$1
  shift
  cmake -S "$root" -B "$build/$name" -G Ninja "$@" >/dev/null
  cmake --build "$build/$name" -j "$jobs"
}

section() { printf '\n==== %s\n' "$*"; }

section "native build"
configure native -DCMAKE_BUILD_TYPE=RelWithDebInfo
section "sanitizer build"
configure sanitize -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
for arch in i686 x86_64; do
  section "Windows $arch build"
  configure "win-$arch" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake"
done

failed=0
run_ctest() { # build name
  section "tests: $1"
  ctest --test-dir "$build/$1" --output-on-failure -j "$jobs" || failed=1
}

run_ctest native
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest sanitize

section "fuzzing (${KEL_FUZZ_SECONDS:-60} s per target)"
"$root/scripts/fuzz.sh" || failed=1
section "soak of kelserver (its sanitizer build)"
KEL_SERVER_PROGRAM="$build/sanitize/server/kelserver" ASAN_OPTIONS=detect_leaks=1 \
  "$root/scripts/soak.sh" || failed=1
section "kelserver on both backends under the gateway benchmark (small counts)"
# Figures are not checked; the run fails when a route reads short or a
# session cannot log in.
if cmake --build "$build/bench" -j "$jobs" --target gateway_bench >/dev/null; then
  "$build/bench/gateway_bench" --rows 2000 --runs 1 --sessions 100 || failed=1
else
  failed=1
fi

# Wine: one prefix inside the build tree, made after the 32-bit half is
# installed, and one persistent wineserver for the whole run.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  section "creating the Wine prefix"
  wineboot -i >/dev/null 2>&1 || true
  # The server that wineboot started must end before a persistent one can.
  wineserver -w
fi
wineserver -p 2>/dev/null || true # one may be running already
trap 'wineserver -k 2>/dev/null || true' EXIT
# The prefix's services live as long as the server and keep the standard
# output of the process that started them: start them here, or ctest waits
# on the first Windows test until its timeout.
wineboot </dev/null >/dev/null 2>&1 || true
for arch in i686 x86_64; do run_ctest "win-$arch"; done

section "Windows builds against the native kelserver (SQLite, then PostgreSQL)"
"$root/tests/server/wine-end-to-end.sh" "$build" || failed=1
section "Windows ODBC driver against the native kelserver (SQLite, then PostgreSQL)"
"$root/tests/odbc/wine-odbc.sh" "$build" || failed=1

section "exported interface"
"$root/scripts/check-exports.sh" "$build" || failed=1

section "Debian packages: lintian, then installed into a clean Debian 12 root"
if KEL_BUILD_DIR="$build" "$root/scripts/packages.sh"; then
  "$root/tests/packages/installed_packages.sh" "$build/packages/packages" "$build/packages-root" ||
    failed=1
else
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  section "FAILED"
  exit 1
fi
section "all tests passed"
