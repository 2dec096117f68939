#!/usr/bin/env bash
# Makes the clean Debian 12 root that the package test installs into, once:
# a minimal debootstrap with only what the test needs inside (a C compiler,
# CMake, pkg-config, unixODBC's isql) and what the packages themselves
# depend on, so that later runs copy it without reaching the network.
#
#   tests/packages/make_root.sh CACHE_DIR
#   KEL_DEBIAN_MIRROR=url   the mirror (default: the one apt uses here)
#
# CACHE_DIR/base appears only once complete; CACHE_DIR/base.packages lists
# what was asked for, and a different list makes the root anew. Run as root.
set -euo pipefail

cache=$1
base=$cache/base
# The test's tools, then the packages' own run-time dependencies.
packages=(
  gcc libc6-dev make cmake pkg-config unixodbc
  libsqlite3-0 libsodium23 libpq5 libedit2 libstdc++6 odbcinst adduser
)

if [ -f "$cache/base.packages" ] && [ -d "$base" ] &&
  [ "$(cat "$cache/base.packages")" = "${packages[*]}" ]; then
  exit 0
fi

# The mirror that apt is configured with here, for Debian's main archive.
default_mirror() {
  local uri
  uri=$(grep -hoE '^(URIs:|deb)[[:space:]]+(\[[^]]*\][[:space:]]+)?https?://[^[:space:]]+/debian/?([[:space:]]|$)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -oE 'https?://[^[:space:]]+' | head -n 1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}
mirror=${KEL_DEBIAN_MIRROR:-$(default_mirror)}

work=$cache/base.new
mkdir -p "$cache"
rm -rf --one-file-system "$work" "$base" "$cache/base.packages"

echo "debootstrap of bookworm from $mirror into $work"
timeout 900 debootstrap --variant=minbase bookworm "$work" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
  tail -n 30 "$cache/debootstrap.log" >&2
  exit 1
}
cp /etc/resolv.conf "$work/etc/resolv.conf"
chroot "$work" env DEBIAN_FRONTEND=noninteractive timeout 600 apt-get update -q >/dev/null
chroot "$work" env DEBIAN_FRONTEND=noninteractive timeout 900 \
  apt-get install -y -q --no-install-recommends "${packages[@]}" >"$cache/apt.log" 2>&1 || {
  tail -n 30 "$cache/apt.log" >&2
  exit 1
}
chroot "$work" apt-get clean
mv "$work" "$base"
echo "${packages[*]}" >"$cache/base.packages"
