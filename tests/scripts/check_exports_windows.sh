#!/usr/bin/env bash
# The DLL's export table holds exactly ReadTIFF @1, StoreTIFF @2 and
# SetTIFFWindow @3 under undecorated names, and its import table names only
# system DLLs: a runtime DLL (libgcc_s, libstdc++, libwinpthread) would be
# missing on the host's machine.
#   check_exports_windows.sh <Vortiff.dll> [objdump]
set -euo pipefail
dll=$1
objdump=${2:-i686-w64-mingw32-objdump}
dump=$("$objdump" -p "$dll")
failed=0

# Ordinals: the name table lists each name with its index into the address
# table; the ordinal is that index plus the ordinal base.
exports=$(awk '
  /^Ordinal Base/ { base = $3 }
  /^\[Ordinal\/Name Pointer\] Table/ { inNames = 1; next }
  inNames && /^[[:space:]]*$/ { inNames = 0 }
  inNames && match($0, /\[ *[0-9]+\]/) {
    index_ = substr($0, RSTART + 1, RLENGTH - 2) + 0
    name = $NF
    print (index_ + base) " " name
  }' <<<"$dump" | sort -n)
expected=$'1 ReadTIFF\n2 StoreTIFF\n3 SetTIFFWindow'
if [[ "$exports" != "$expected" ]]; then
  printf 'exports of %s (ordinal name):\n%s\nexpected exactly:\n%s\n' "$dll" "$exports" "$expected" >&2
  failed=1
fi

imports=$(awk '/DLL Name:/ { print $3 }' <<<"$dump" | sort -u)
if [[ -z "$imports" ]]; then
  echo "no import table found in $dll" >&2
  failed=1
fi
while read -r name; do
  [[ -z "$name" ]] && continue
  lower=${name,,}
  case "$lower" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll|ucrtbase.dll|api-ms-win-*.dll) ;;
    *) echo "$dll imports a non-system DLL: $name" >&2; failed=1 ;;
  esac
done <<<"$imports"

if [[ $failed -ne 0 ]]; then exit 1; fi
echo "exports: $(tr '\n' ' ' <<<"$exports")"
echo "imports: $(tr '\n' ' ' <<<"$imports")"
