// Images far larger than their files: every strip points at one of a few
// blocks of rows stored once, so a 40,000 x 30,000 RGB image (a 3.6 GB
// bitmap) takes under 1 MB on disk. Strip k holds block k % Blocks; with
// LZW each block is one code stream of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap_stride.h"

struct SharedStripImage {
    uint32_t Width = 40000;
    uint32_t Length = 30000;
    uint32_t PixelBits = 24;  // 8 (palette, grey map) or 24 (RGB)
    uint32_t RowsPerStrip = 2;
    uint32_t Blocks = 3;
    uint16_t Compression = 1;  // 1 or 5 (LZW)

    uint64_t FileRowBytes() const { return (static_cast<uint64_t>(PixelBits) * Width + 7) / 8; }
    uint64_t Stride() const { return BitmapRowStride(PixelBits, Width); }
    uint32_t StripCount() const { return (Length + RowsPerStrip - 1) / RowsPerStrip; }
};

// The decoded bytes of file row y, as the file holds them.
std::vector<uint8_t> SharedStripFileRow(const SharedStripImage& image, uint32_t y);
// Row y as a bitmap row: blue-green-red for RGB, padded with zeros.
std::vector<uint8_t> SharedStripBitmapRow(const SharedStripImage& image, uint32_t y);
// Writes the file (little-endian); returns path.
std::string WriteSharedStripTiff(const SharedStripImage& image, const std::string& path);
