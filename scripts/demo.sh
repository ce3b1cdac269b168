#!/usr/bin/env bash
# The library's main job in one command: builds the library and the host
# tool, then runs "vortiff demo", which stores a test picture in every depth
# as TIFF files, reads them back and checks every pixel.
# Without the host tool it makes a small TIFF with libtiff's ppm2tiff and
# reads it through the library from Python (ctypes) instead.
#   bash scripts/demo.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/${VORTIFF_BUILD_PREFIX:-}demo"

# What a fresh Debian 12 machine lacks for this (the tests need more: see
# scripts/test-all.sh); installed when run as root.
packages=(cmake g++ make libtiff-tools python3)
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

with_tool() {
  cmake --build "$build" -j "$(nproc)" --target vortiff vortiff_tool
  "$build/tools/vortiff" demo "$work"
}

# A 3 x 2 RGB picture through ppm2tiff (LZW), then ReadTIFF: the size query
# and a whole-image read, printed pixel by pixel.
without_tool() {
  cmake --build "$build" -j "$(nproc)" --target vortiff
  printf 'P6\n3 2\n255\n\xff\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\x80\x80\x80\xff\xff\xff' >"$work/small.ppm"
  ppm2tiff -c lzw "$work/small.ppm" "$work/small.tif"
  python3 - "$build/libvortiff.so" "$work/small.tif" <<'EOF'
import ctypes, struct, sys

library = ctypes.CDLL(sys.argv[1])
name = sys.argv[2].encode()
size = ctypes.c_int32(0)
extra = ctypes.create_string_buffer(20)
header = ctypes.create_string_buffer(40 + 4 * 256)
status = library.ReadTIFF(name, 0, 1, ctypes.byref(size), extra, header, None, None)
print("query status", status)
width, height, planes, bits = struct.unpack_from("<iiHH", header.raw, 4)
print(f"{width} x {height}, {bits} bits per pixel, pixel buffer {size.value} bytes")
pixels = ctypes.create_string_buffer(size.value)
status = library.ReadTIFF(name, 1, 1, ctypes.byref(size), extra, header, pixels, None)
print("read status", status)
stride = (bits * width + 31) // 32 * 4
for row in range(height):  # the last row in memory is the top row
    line = pixels.raw[(height - 1 - row) * stride:][: width * 3]
    print(" ".join("#%02x%02x%02x" % (line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), 3)))
EOF
}

if [[ -f "$root/tools/CMakeLists.txt" ]]; then
  with_tool
else
  without_tool
fi
