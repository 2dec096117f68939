#!/usr/bin/env bash
# Checks that libkeldbc.so and both keldbc.dll builds export exactly the
# functions of client/keldbc.def, under plain names, and that the DLLs import
# system DLLs only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

expected=$(awk 'NR > 2 && NF { print $1 }' "$root/client/keldbc.def" | sort)
status=0

so=$(nm -D --defined-only "$build/native/client/libkeldbc.so" | awk '{ print $3 }' | sort)
if [ "$so" != "$expected" ]; then
  echo "libkeldbc.so exports differ:"; diff <(echo "$expected") <(echo "$so") || true; status=1
fi

for arch in i686 x86_64; do
  dll="$build/win-$arch/client/keldbc.dll"
  dump=$("$arch-w64-mingw32-objdump" -p "$dll")
  names=$(echo "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^[ \t]*\[/ { print $NF } on && /^$/ { on = 0 }' | sort)
  if [ "$names" != "$expected" ]; then
    echo "$arch keldbc.dll exports differ:"; diff <(echo "$expected") <(echo "$names") || true; status=1
  fi
  imports=$(echo "$dump" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
  for dll_name in $imports; do
    case "$dll_name" in
      kernel32.dll | ws2_32.dll | wsock32.dll | msvcrt.dll | user32.dll) ;;
      *) echo "$arch keldbc.dll imports $dll_name"; status=1 ;;
    esac
  done
done

[ "$status" -eq 0 ] && echo "exports: $(echo "$expected" | wc -l) functions, plain names, system imports only"
exit "$status"
