#!/usr/bin/env bash
# The library's main job in one command: installs what is missing (as root),
# builds the library and the host tool in build/native, then runs
# "vortiff demo", which stores a test picture in every depth as TIFF files,
# reads them back and checks every pixel. The pictures go to build/demo.
#   bash scripts/demo.sh          (as root; else prefix sudo)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/${VORTIFF_BUILD_PREFIX:-}native"
work="$root/build/${VORTIFF_BUILD_PREFIX:-}demo"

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

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vortiff vortiff_tool
"$build/tools/vortiff" demo "$work"
