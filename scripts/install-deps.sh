#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need: the native
# toolchain with GoogleTest, SQLite, libsodium and libpq for the reference
# server, PostgreSQL 15 for the tests of its PostgreSQL backend,
# libedit for kelsql, unixODBC (headers, isql, odbcinst) for the ODBC driver
# and pyodbc with pytest and Perl's DBD::ODBC to test it, clang's runtimes
# for the fuzz targets, MinGW-w64 for the Windows builds and Wine (with its
# 32-bit half) to run them, and what building, checking and test-installing
# the Debian packages and zipping the Windows distribution need. Does nothing
# when all of them are present.
#
#   scripts/install-deps.sh         everything
#   scripts/install-deps.sh --run   only what building and running kelserver,
#                                   kelsql and the ODBC driver need (scripts/run.sh)
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config libsqlite3-dev libsodium-dev libpq-dev libedit-dev
  unixodbc unixodbc-dev odbcinst
)
packages=(
  "${run_packages[@]}" clang libclang-rt-14-dev googletest libgtest-dev sqlite3 postgresql-15
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
  wine wine64 wine32:i386
  python3 python3-pyodbc python3-pytest libdbd-odbc-perl tmux valgrind
  debootstrap lintian dpkg-dev fakeroot file zip unzip
)
if [ "${1:-}" = "--run" ]; then
  packages=("${run_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [[ " ${packages[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${packages[@]}"
