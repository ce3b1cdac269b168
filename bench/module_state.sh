#!/bin/sh
# The library's module state, from the shared library's own tables: the
# size of its data and bss sections, and the largest objects in them (the
# benchmark's memory report gives the writable segments' total beside it).
# Usage: bench/module_state.sh LIBRARY [COUNT]   (LIBRARY: a build's libvortiff.so)
set -eu
lib=${1:?usage: module_state.sh LIBRARY [COUNT]}
count=${2:-12}
total=0
for section in .data .bss; do
    bytes=$(size -A "$lib" | awk -v s="$section" '$1 == s { print $2 }')
    bytes=${bytes:-0}
    total=$((total + bytes))
    printf '%-6s %8d bytes\n' "$section" "$bytes"
done
printf 'state  %8d bytes (%d KiB)\n\nLargest objects:\n' "$total" $(((total + 1023) / 1024))
nm -S --size-sort -C "$lib" | awk '$3 ~ /^[bBdD]$/' | tail -n "$count" |
    while read -r _ size _ name; do
        printf '%8d  %s\n' "$((0x$size))" "$name"
    done | sort -rn
