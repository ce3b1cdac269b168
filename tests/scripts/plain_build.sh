#!/usr/bin/env bash
# The library must build from its sources alone, with no build system,
# generated header or define, and the public header must compile as C89:
# builds both into a temporary folder and runs the C host against the result.
#   plain_build.sh <source tree>
set -euo pipefail
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t sources < <(find src -name '*.cpp' | sort)
g++ -std=c++17 -shared -fPIC -Iinclude -Isrc "${sources[@]}" -o "$work/libvortiff.so"

for standard in c89 c99; do
  gcc -std=$standard -pedantic -Wall -Wextra -Werror -Iinclude tests/scripts/plain_host.c \
    -o "$work/plain_host_$standard" -ldl
done
"$work/plain_host_c89" "$work/libvortiff.so" "$work/missing.tif"
