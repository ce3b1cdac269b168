// Images for reader tests: random file rows of a given depth, the TIFF file
// that holds them (uncompressed, in strips), and the bitmap a read must give,
// made from the rows as a raster, the tests' one model of an image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "raster_bitmap.h"
#include "tiff_builder.h"

struct TestImage {
    uint32_t Width = 8;
    uint32_t Length = 4;
    uint32_t PixelBits = 8;   // 1, 4, 8, 24 or 32
    uint32_t RowsPerStrip = 0;  // 0: one strip
    uint32_t Seed = 1;
    ByteOrder Order = ByteOrder::Little;
    TiffLayout Layout = TiffLayout::Classic;

    uint32_t FileRowBytes() const { return (PixelBits * Width + 7) / 8; }
};

// Random file rows, FileRowBytes() each, pad bits of each last byte random too.
std::vector<std::vector<uint8_t>> RandomRows(const TestImage& image);
// The rows as a raster: palette indices (1, 4, 8 bits) with a random colour
// map, red-green-blue (24) or inks (32); the pad bits are not pixels.
peerread::Raster RasterOfRows(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows);
// An uncompressed TIFF of those rows: palette (random map) for 1, 4, 8 bits,
// RGB for 24, separated for 32.
TiffBuilder UncompressedTiff(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows);
// The bottom-up bitmap of rows [firstRow, lastRow] and columns [firstColumn,
// lastColumn] every reduction-th from the first, as a read delivers it.
std::vector<uint8_t> ExpectedBitmap(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                    uint32_t reduction = 1, uint32_t firstRow = 0, uint32_t lastRow = UINT32_MAX,
                                    uint32_t firstColumn = 0, uint32_t lastColumn = UINT32_MAX);
// Pixel value at column c of a file row.
uint32_t PixelAt(const std::vector<uint8_t>& row, uint32_t pixelBits, uint32_t c);
