#!/bin/sh
# The benchmark as a 32-bit x86 program: the library's code built as the
# 32-bit Windows DLL's is (i686, not position-independent, CMake's Release
# flags) against Debian's i386 libtiff, both in one process. Needs
# g++-multilib and libtiff-dev:i386 (dpkg --add-architecture i386 first).
# Usage: bench/run_bench32.sh [BUILD_DIR] [-- BENCH OPTIONS...]
# BUILD_DIR defaults to build/bench32; options after -- go to vortiff_bench.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench32
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-i386.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVORTIFF_TESTS=OFF -DVORTIFF_BENCH_DLL_CODE=ON >/dev/null
cmake --build "$build" -j8 --target vortiff_bench >/dev/null
if [ ! -x "$build/vortiff_bench" ]; then
    echo "vortiff_bench was not built: is libtiff-dev:i386 installed?" >&2
    exit 1
fi
exec "$build/vortiff_bench" "$@"
