// Device-independent bitmaps as the reader must deliver them: bottom-up rows
// padded with zeros to 4 bytes, RGB as blue-green-red, inks and indices as
// stored. Built from a raster, cut down like a reduced or windowed read, and
// compared with a message that names the first differing row and byte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap_stride.h"
#include "raster_image.h"

namespace peerread {

struct Bitmap {
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 0;
    std::vector<uint8_t> Bytes;  // Height rows of RowStride bytes, bottom row first
};

// Colour-table entries that go with a bit count: 2, 16, 256, or 0 for 24 and 32 bits.
uint32_t ColorTableEntries(uint16_t bitCount);

// The pixel at column x of row y (counted from the top), its bytes in
// memory order for 24 and 32 bits (first byte lowest).
uint32_t PixelOf(const Bitmap& bitmap, int32_t x, int32_t y);

// The whole raster by the bitmap rules.
Bitmap BitmapOf(const Raster& raster);
// Columns firstColumn, firstColumn + r ... up to lastColumn of rows
// firstRow, firstRow + r ... up to lastRow (inclusive, from the top), as a
// window read with a reduction would deliver them; an empty range gives an
// empty bitmap.
Bitmap Part(const Bitmap& bitmap, int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
            int32_t r);
// Rows and columns 0, r, 2r ... of a bitmap.
Bitmap Subsampled(const Bitmap& bitmap, int32_t r);
// Columns firstColumn..lastColumn of rows firstRow..lastRow (inclusive, from the top).
Bitmap Cropped(const Bitmap& bitmap, int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);

// The colour table the reader must write for a raster: RGBQUADs from the
// high bytes of the colour map, or white/black for the bilevel kinds.
std::vector<uint8_t> ColorTableOf(const Raster& raster);

// "" when both are the same; else what differs first.
std::string BitmapDifference(const Bitmap& expected, const Bitmap& actual);

}  // namespace peerread
