#!/bin/sh
# The inflater's pace beside zlib's as 32-bit Windows code, built with the
# DLL's compiler (i686 mingw-w64, -O3, no SSE2 by default) and run under
# Wine. Needs g++-mingw-w64-i686, libz-mingw-w64-dev and wine.
# Usage: bench/run_inflate_bench32.sh [BUILD_DIR] [-- BENCH OPTIONS...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/inflate-bench32
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi
mkdir -p "$build"
i686-w64-mingw32-g++ -std=c++17 -O3 -DNDEBUG -Wall -Wextra -Werror -I"$root/include" -I"$root/src" \
    "$root/bench/inflate/inflate_bench.cpp" "$root"/src/read/deflate_decoder.cpp "$root"/src/read/inflate_*.cpp \
    "$root/src/read/adler32.cpp" -static -lz -o "$build/vortiff_inflate_bench.exe"
WINEPREFIX=${WINEPREFIX:-$build/wine-prefix} WINEDEBUG=-all exec wine "$build/vortiff_inflate_bench.exe" "$@"
