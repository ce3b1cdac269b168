#!/usr/bin/env bash
# The library's main job in one command: builds the library and the host
# tool, then runs "vortiff demo", which stores a test picture in every depth
# as TIFF files, reads them back and checks every pixel.
#   bash scripts/demo.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/${VORTIFF_BUILD_PREFIX:-}demo"

# What a fresh Debian 12 machine lacks for this (the tests need more: see
# scripts/test-all.sh); installed when run as root.
packages=(cmake g++ make)
missing=()
for p in "${packages[@]}"; do
  [[ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" == installed ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages; run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" </dev/null
fi
# The pictures stay in the build folder for a look afterwards.
work="$build/demo"
mkdir -p "$work"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORTIFF_TESTS=OFF >/dev/null

cmake --build "$build" -j "$(nproc)" --target vortiff vortiff_tool
"$build/tools/vortiff" demo "$work"
