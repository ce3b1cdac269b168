#!/bin/sh
# Instruction counts of the library's side of mid-size cases (1024x1024),
# with callgrind, which counts repeatably on a noisy machine, and libtiff's
# totals for the same jobs as the yardstick. Build the benchmark with -g
# first (a 32-bit build too: valgrind runs either).
# Usage: bench/profile_vortiff.sh BUILD_DIR [OUT_DIR [CASE...]]
# Without CASE, six cases: uncompressed 8-bit and 24-bit, LZW and PackBits
# reads, LZW and uncompressed stores. A CASE is a name as vortiff_bench
# --scale 4 --list prints it.
set -eu
build=${1:?usage: profile_vortiff.sh BUILD_DIR [OUT_DIR [CASE...]]}
out=${2:-$build/profiles}
if [ $# -gt 2 ]; then shift 2; else set --; fi
mkdir -p "$out"
profile() {
    c=$1
    name=$(echo "$c" | sed 's/ [0-9]*x[0-9]*$//; s/ 8K strips//; s|/|-by-|; s/ /-/g' | tr '[:upper:]' '[:lower:]')
    case $c in
        store*) entry=StoreTIFF peer='*PeerStoreBitmap*' ;;
        bands*) entry=ReadTIFF peer='*PeerReadBands*' ;;
        *) entry=ReadTIFF peer='*PeerReadBitmap*' ;;
    esac
    valgrind --tool=callgrind --dump-instr=yes --toggle-collect="$entry" \
        --callgrind-out-file="$out/$name.callgrind" \
        "$build/vortiff_bench" --scale 4 --side vortiff --reps 1 --only "$c" >/dev/null 2>"$out/$name.log"
    valgrind --tool=callgrind --toggle-collect="$peer" --callgrind-out-file="$out/$name.libtiff.callgrind" \
        "$build/vortiff_bench" --scale 4 --side libtiff --reps 1 --only "$c" >/dev/null 2>"$out/$name.libtiff.log"
    echo "libtiff: $(grep -m1 'Collected' "$out/$name.libtiff.log" | sed 's/.*: //') instructions" \
        >"$out/$name.totals.txt"
    echo "Vortiff: $(grep -m1 'Collected' "$out/$name.log" | sed 's/.*: //') instructions" >>"$out/$name.totals.txt"
    callgrind_annotate --threshold=100 "$out/$name.callgrind" 2>/dev/null | sed -n "/file:function/,/^$/p" | head -25 >"$out/$name.functions.txt"
    callgrind_annotate --auto=yes --show-percs=yes "$out/$name.callgrind" >"$out/$name.lines.txt" 2>/dev/null || true
    "$(dirname "$0")/top_lines.py" "$out/$name.lines.txt" 20 >"$out/$name.top-lines.txt"
    echo "$name: $out/$name.totals.txt $out/$name.functions.txt $out/$name.top-lines.txt"
}
if [ $# -eq 0 ]; then
    set -- "read 8-bit none 8K strips 1024x1024" "read 24-bit none 8K strips 1024x1024" \
        "read 8-bit LZW 8K strips 1024x1024" "read 8-bit PackBits 8K strips 1024x1024" \
        "store 8-bit LZW 1024x1024" "store 8-bit none 1024x1024"
fi
for c in "$@"; do profile "$c" & done
wait
