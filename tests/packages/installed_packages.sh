#!/usr/bin/env bash
# Installs the built Debian packages into a clean Debian 12 root, uses them
# there as a user would, then removes and purges them and checks that
# nothing is left behind:
#   - a C program built against the installed library, once with pkg-config
#     and once as a CMake project with find_package(keldbc CONFIG);
#   - the installed kelserver, run directly as its own account (systemd does
#     not run in a chroot), reached with the installed kelsql, the program,
#     and unixODBC's isql through the installed driver (when its package was
#     built);
#   - installing them again, as an upgrade does, keeps one registration of
#     the driver and the server's data;
#   - the removal takes the driver's registration and the programs, the
#     purge the server's data and settings, and the root's file list is the
#     one from before the installation.
#
#   tests/packages/installed_packages.sh PACKAGE_DIR WORK_DIR
#
# WORK_DIR keeps the clean root made by make_root.sh, so that later runs copy
# it instead of reaching the network; each run uses a fresh copy,
# WORK_DIR/root. Run as root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
packages=$(cd "$1" && pwd)
work=$(mkdir -p "$2" && cd "$2" && pwd)
root=$work/root

[ "$(id -u)" -eq 0 ] || { echo "installed_packages.sh: run as root (chroot, mount)" >&2; exit 2; }

all_packages=(kelsql kelserver libkeldbc-dev libkeldbc1)
driver=""
if ls "$packages"/odbc-kel_*.deb >/dev/null 2>&1; then
  driver=odbc-kel
  all_packages=(odbc-kel "${all_packages[@]}")
fi

step() { printf -- '-- %3d s  %s\n' "$SECONDS" "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }
inside() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
trap stop_server EXIT

step "the clean root"
"$here/make_root.sh" "$work"
# Nothing inside needs /proc or /dev beyond the nodes debootstrap made, so
# nothing is mounted.
rm -rf --one-file-system "$root"
cp -a "$work/base" "$root"

# Every file and directory but the kernel's, the scratch and the package
# manager's own records and caches. The server's account outlives the
# purge, as Debian keeps system accounts (files elsewhere may still be
# theirs), so the backups that adding it leaves of the account files do too.
file_list() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./run -o -path ./tmp \
    -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) \
    -prune -o -print | grep -vxE '\./etc/(passwd|group|shadow|gshadow)-' | LC_ALL=C sort)
}
file_list >"$work/before.list"
accounts() { cat "$root/etc/passwd" "$root/etc/group"; }
accounts >"$work/accounts.before"

step "installing ${all_packages[*]}"
mkdir -p "$root/tmp/debs"
cp "$packages"/*.deb "$root/tmp/debs/"
debs=()
for deb in "$root"/tmp/debs/*.deb; do debs+=("/tmp/debs/${deb##*/}"); done
inside env DEBIAN_FRONTEND=noninteractive timeout 300 \
  apt-get install -y -q --no-install-recommends "${debs[@]}" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "installation"; }

inside getent passwd kelserver >/dev/null || fail "no account kelserver"
mode=$(inside stat -c '%U:%G %a' /var/lib/kelserver)
[ "$mode" = "kelserver:kelserver 750" ] || fail "data directory: $mode"
[ -L "$root/etc/systemd/system/multi-user.target.wants/kelserver.service" ] ||
  fail "kelserver.service is not enabled"
if [ -n "$driver" ]; then
  inside odbcinst -q -d -n KEL >/dev/null || fail "the driver is not registered"
fi

step "kelserver as its own account, as its service starts it"
unit=$root/lib/systemd/system/kelserver.service
grep -qx 'User=kelserver' "$unit" || fail "the service does not run as kelserver"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
inside chroot --userspec=kelserver:kelserver / sh -c \
  'echo demo | kelserver user set demo --low-cost --data /var/lib/kelserver' >/dev/null
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Clients reach even ports from 1024 to 5000; one that something else holds
# is skipped, ten at most.
port=""
first=$((2 * (RANDOM % 1500) + 1100))
for candidate in $(seq "$first" 2 $((first + 18))); do
  listening "$candidate" && continue
  # The service's command line, its options as /etc/default/kelserver
  # would give them.
  # shellcheck disable=SC2086 # the words of the command line
  timeout 600 chroot --userspec=kelserver:kelserver "$root" \
    ${exec_start//\$KELSERVER_OPTIONS/--listen 127.0.0.1 --port $candidate} 2>"$work/kelserver.log" &
  server_pid=$!
  for _ in $(seq 100); do # up to 10 s for the listener
    if listening "$candidate"; then port=$candidate; break; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  kill -TERM "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
done
[ -n "$port" ] || { cat "$work/kelserver.log" >&2; fail "kelserver did not listen"; }

expect() { # what, expected, actual
  [ "$2" = "$3" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$3" >&2; fail "$1"; }
}

step "kelsql on 127.0.0.1:$port"
kelsql() { inside env KELSQL_PASSWORD=demo timeout 60 kelsql -s "127.0.0.1:$port" -u demo \
  -d shop --connect-timeout 10 "$@"; }
kelsql --create -c "CREATE TABLE items (id INTEGER, name VARCHAR(20))" \
  -c "INSERT INTO items VALUES (1, 'one')" -c "INSERT INTO items VALUES (2, 'two')" >/dev/null ||
  fail "kelsql could not create the table"
expect "kelsql's rows" $'id,name\n1,one\n2,two' "$(kelsql --csv -c 'SELECT id, name FROM items ORDER BY id')"

step "a C program built with pkg-config and with CMake"
mkdir -p "$root/tmp/client"
cp "$here/client/client.c" "$here/client/CMakeLists.txt" "$root/tmp/client/"
# shellcheck disable=SC2016 # expanded inside the root
inside sh -c 'cd /tmp/client && gcc -Wall -Werror -o client_pkgconfig client.c $(pkg-config --cflags --libs keldbc)' ||
  fail "building with pkg-config"
inside sh -c 'cmake -S /tmp/client -B /tmp/client/build >/dev/null && cmake --build /tmp/client/build >/dev/null' ||
  fail "building with CMake"
for program in /tmp/client/client_pkgconfig /tmp/client/build/client; do
  expect "$program" two "$(inside timeout 60 "$program" "127.0.0.1:$port" demo demo shop \
    'SELECT name FROM items WHERE id = 2')"
done

if [ -n "$driver" ]; then
  step "isql through the driver"
  connection="DRIVER={KEL};SERVER=127.0.0.1:$port;DATABASE=shop;UID=demo;PWD=demo"
  got=$(echo "SELECT name FROM items WHERE id = 1" |
    inside env HOME=/tmp/client timeout 60 isql -b -d, -k "$connection" 2>&1) || { echo "$got" >&2; fail "isql"; }
  expect "isql's rows" one "$(echo "$got" | tr -d '\r' | grep -v '^SQLRowCount' | sed '/^$/d')"
else
  step "no driver package: isql skipped"
fi

step "stopping kelserver"
kill -TERM "$server_pid"
for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=""
rm -rf "$root/tmp/client"

# As an upgrade does: the old version's prerm, the new one's postinst with
# the old version. The driver stays registered once, so that one removal
# takes the registration back.
step "installing the same packages again"
inside env DEBIAN_FRONTEND=noninteractive timeout 300 dpkg -i "${debs[@]}" \
  >"$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log" >&2; fail "reinstallation"; }
rm -rf "$root/tmp/debs"
if [ -n "$driver" ]; then
  expect "the driver's registrations" "UsageCount=1" \
    "$(inside odbcinst -q -d -n KEL | grep -i '^UsageCount' | tr -d ' ')"
fi

step "removing"
inside env DEBIAN_FRONTEND=noninteractive timeout 300 dpkg --remove "${all_packages[@]}" \
  >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "removal"; }
for gone in usr/bin/kelsql usr/bin/kelserver usr/include/keldbc.h; do
  [ ! -e "$root/$gone" ] || fail "/$gone is still there after the removal"
done
[ -f "$root/etc/default/kelserver" ] || fail "the removal took the settings"
[ -f "$root/var/lib/kelserver/kelserver.users" ] || fail "the removal took the data"
if [ -n "$driver" ]; then
  ! inside odbcinst -q -d -n KEL >/dev/null 2>&1 || fail "the driver is still registered"
fi

step "purging"
inside env DEBIAN_FRONTEND=noninteractive timeout 300 dpkg --purge "${all_packages[@]}" \
  >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "purge"; }
file_list >"$work/after.list"
diff -u "$work/before.list" "$work/after.list" || fail "files left behind (+) or lost (-)"
! grep -q '^\[KEL\]' "$root/etc/odbcinst.ini" 2>/dev/null || fail "odbcinst.ini keeps the driver"
expect "accounts after the purge" "" "$(accounts | grep -vxFf "$work/accounts.before" | grep -v '^kelserver:')"
echo "packages installed, used, removed and purged without a trace"
# A failed run leaves its root for a look; a passed one needs no copy.
rm -rf --one-file-system "$root"
