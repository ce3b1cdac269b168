#!/bin/sh
# Instruction counts of the library's side of six mid-size cases (1024x1024),
# with callgrind, which counts repeatably on a noisy machine, and libtiff's
# totals for the same jobs as the yardstick. Build the benchmark with -g
# first. Usage: bench/profile_vortiff.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: profile_vortiff.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build/profiles}
mkdir -p "$out"
profile() {
    name=$1; entry=$2; case=$3
    valgrind --tool=callgrind --dump-instr=yes --toggle-collect="$entry" \
        --callgrind-out-file="$out/$name.callgrind" \
        "$build/vortiff_bench" --scale 4 --side vortiff --reps 1 --only "$case" >/dev/null 2>"$out/$name.log"
    peer=$(echo "$entry" | sed 's/ReadTIFF/*PeerReadBitmap*/; s/StoreTIFF/*PeerStoreBitmap*/')
    valgrind --tool=callgrind --toggle-collect="$peer" --callgrind-out-file="$out/$name.libtiff.callgrind" \
        "$build/vortiff_bench" --scale 4 --side libtiff --reps 1 --only "$case" >/dev/null 2>"$out/$name.libtiff.log"
    echo "libtiff: $(grep -m1 'Collected' "$out/$name.libtiff.log" | sed 's/.*: //') instructions" \
        >"$out/$name.totals.txt"
    echo "Vortiff: $(grep -m1 'Collected' "$out/$name.log" | sed 's/.*: //') instructions" >>"$out/$name.totals.txt"
    callgrind_annotate --threshold=100 "$out/$name.callgrind" 2>/dev/null | sed -n "/file:function/,/^$/p" | head -25 >"$out/$name.functions.txt"
    callgrind_annotate --auto=yes --show-percs=yes "$out/$name.callgrind" >"$out/$name.lines.txt" 2>/dev/null || true
    "$(dirname "$0")/top_lines.py" "$out/$name.lines.txt" 20 >"$out/$name.top-lines.txt"
    echo "$name: $out/$name.totals.txt $out/$name.functions.txt $out/$name.top-lines.txt"
}
profile read-8bit-none ReadTIFF "read 8-bit none 8K strips 1024x1024" &
profile read-24bit-none ReadTIFF "read 24-bit none 8K strips 1024x1024" &
profile read-8bit-lzw ReadTIFF "read 8-bit LZW 8K strips 1024x1024" &
profile read-8bit-packbits ReadTIFF "read 8-bit PackBits 8K strips 1024x1024" &
profile store-8bit-lzw StoreTIFF "store 8-bit LZW 1024x1024" &
profile store-8bit-none StoreTIFF "store 8-bit none 1024x1024" &
wait
