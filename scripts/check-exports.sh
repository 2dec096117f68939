#!/usr/bin/env bash
# Checks that libkeldbc.so and both keldbc.dll builds export exactly the
# functions of client/keldbc.def, under plain names, and that the DLLs import
# system DLLs only; and that the ODBC driver (libkelodbc.so, both
# kelodbc.dll builds) exports exactly the SQL* entry points of
# odbc/kelodbc.def, plain-named, and imports keldbc.dll and system DLLs only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
status=0

def_names() { awk 'NR > 2 && NF { print $1 }' "$1" | sort; }
dll_exports() {
  "$1-w64-mingw32-objdump" -p "$2" |
    awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^[ \t]*\[/ { print $NF } on && /^$/ { on = 0 }' | sort
}
dll_imports() { "$1-w64-mingw32-objdump" -p "$2" | awk '/DLL Name:/ { print tolower($3) }' | sort -u; }

# check <what> <expected names> <found names>
check() {
  if [ "$2" != "$3" ]; then
    echo "$1 exports differ:"; diff <(echo "$2") <(echo "$3") || true; status=1
  fi
}

# check_imports <what> <imports> <allowed...>
check_imports() {
  local what=$1 imports=$2; shift 2
  for dll_name in $imports; do
    case " $* " in
      *" $dll_name "*) ;;
      *) echo "$what imports $dll_name"; status=1 ;;
    esac
  done
}

system_dlls="kernel32.dll ws2_32.dll wsock32.dll msvcrt.dll user32.dll"
keldbc=$(def_names "$root/client/keldbc.def")
kelodbc=$(def_names "$root/odbc/kelodbc.def")

check libkeldbc.so "$keldbc" "$(nm -D --defined-only "$build/native/client/libkeldbc.so" | awk '{ print $3 }' | sort)"
so="$build/native/odbc/libkelodbc.so"
check libkelodbc.so "$kelodbc" "$(nm -D --defined-only "$so" | awk '{ print $3 }' | sort)"
if ! readelf -d "$so" | grep -q 'NEEDED.*\[libkeldbc\.so\.1\]'; then
  echo "libkelodbc.so does not need libkeldbc.so.1"; status=1
fi

for arch in i686 x86_64; do
  dll="$build/win-$arch/client/keldbc.dll"
  check "$arch keldbc.dll" "$keldbc" "$(dll_exports "$arch" "$dll")"
  check_imports "$arch keldbc.dll" "$(dll_imports "$arch" "$dll")" $system_dlls
  dll="$build/win-$arch/odbc/kelodbc.dll"
  check "$arch kelodbc.dll" "$kelodbc" "$(dll_exports "$arch" "$dll")"
  imports=$(dll_imports "$arch" "$dll")
  check_imports "$arch kelodbc.dll" "$imports" $system_dlls odbccp32.dll keldbc.dll
  case " $(echo $imports) " in
    *" keldbc.dll "*) ;;
    *) echo "$arch kelodbc.dll does not import keldbc.dll"; status=1 ;;
  esac
  # What it takes from keldbc.dll must be keldbc's plain names.
  taken=$("$arch-w64-mingw32-objdump" -p "$dll" |
    awk 'tolower($0) ~ /dll name: keldbc\.dll/ { on = 1; getline; next } on && NF == 0 { on = 0 } on { print $NF }' | sort)
  unknown=$(comm -23 <(echo "$taken") <(echo "$keldbc"))
  if [ -n "$unknown" ]; then
    echo "$arch kelodbc.dll imports names keldbc.dll does not export:"; echo "$unknown"; status=1
  fi
done

[ "$status" -eq 0 ] && echo "exports: keldbc $(echo "$keldbc" | wc -l) functions, kelodbc $(echo "$kelodbc" | wc -l) entry points; plain names, expected imports only"
exit "$status"
