#!/usr/bin/env bash
# Builds a Free Pascal compiler for 32-bit Windows programs, with its run-time
# library, from the sources of Debian's fpc-source package and the native
# compiler (Debian ships no i386-win32 target). A few seconds; made once.
#   make_win32_fpc.sh FOLDER      prints the compiler's path
# FOLDER/units then holds the i386-win32 units.
set -euo pipefail
out=$1
if [[ -x "$out/ppc386" && -f "$out/units/sysutils.ppu" ]]; then
  echo "$out/ppc386"
  exit 0
fi
native=$(command -v ppcx64)
version=$("$native" -iV)
source=/usr/share/fpcsrc/$version
messages=$(dirname "$(readlink -f "$native")")/msg/errore.msg
[[ -d "$source/compiler" && -d "$source/rtl" && -f "$messages" ]] || {
  echo "no Free Pascal sources ($source) or messages ($messages)" >&2
  exit 1
}
rm -rf "$out"
mkdir -p "$out/work" "$out/units"
cp -r "$source/compiler" "$source/rtl" "$out/work/"
log=$out/build.log
(
  cd "$out/work/compiler"
  mkdir -p msg units-host units-i386
  cp "$messages" msg/errore.msg
  "$native" -FEunits-host -FUunits-host utils/msg2inc.pp
  units-host/msg2inc msg/errore.msg msg msg
  "$native" -Fui386 -Fusystems -Fu../rtl -Fii386 -Fux86 -FUunits-i386 -di386 -o"$out/ppc386" pp.pas
  cd ../rtl
  paths=(-Fiinc -Fii386 -Fix86 -Fiwin -Fiwin/wininc -Fiwin32 -Fiobjpas -Fiobjpas/sysutils -Fiobjpas/classes
    -Fuinc -Fuobjpas -Fuwin -Fuwin32 -Fux86 -Fui386 -Fuobjpas/classes -Fuobjpas/sysutils)
  "$out/ppc386" -Twin32 -Pi386 -n -Us -Sg "${paths[@]}" -FU"$out/units" win32/system.pp
  "$out/ppc386" -Twin32 -Pi386 -n "${paths[@]}" -FU"$out/units" win32/buildrtl.pp
) >"$log" 2>&1 || {
  tail -20 "$log" >&2
  exit 1
}
rm -rf "$out/work"
echo "$out/ppc386"
