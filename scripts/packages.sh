#!/usr/bin/env bash
# Builds the Debian packages (libkeldbc1, libkeldbc-dev, odbc-kel when the
# driver is built, kelserver, kelsql) with Debian's hardening flags and
# checks them with lintian (any error or warning fails, information is
# shown) and the server's service with systemd's security rating. The
# packages end up in BUILD/packages/packages/.
#
#   scripts/packages.sh
#   KEL_BUILD_DIR=dir    where the build goes (default: build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEL_BUILD_DIR:-$root/build}/packages

# The flags Debian builds its own packages with: fortified functions,
# stack protector, full RELRO with immediate binding.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" \
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_INSTALL_PREFIX=/usr -DKEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -rf "$build/packages"
cmake --build "$build" --target kel_packages >"$build/cpack.log" 2>&1 || {
  cat "$build/cpack.log" >&2
  exit 1
}
ls "$build"/packages/*.deb

lintian --display-info --pedantic --fail-on error,warning "$build"/packages/*.deb

# The service's confinement, as systemd rates it (0 is best, 10 worst):
# anything above 2 means an option was lost.
if command -v systemd-analyze >/dev/null; then
  systemd-analyze security --offline=yes --threshold=20 "$build/packaging/kelserver.service" |
    tail -n 1
fi
