// Tiled TIFF files for reader tests, made from the file rows of a TestImage:
// tiles of any size (edge tiles padded with a marker byte that no read may
// deliver), each compressed on its own, differenced first when asked.
#pragma once
#include <cstdint>
#include <vector>

#include "bitmap_expect.h"
#include "tiff_builder.h"

struct TileShape {
    uint32_t Width = 16;
    uint32_t Length = 16;
    uint16_t Compression = 1;  // 1, 5 (LZW) or 32773 (PackBits); others through Encode
    uint16_t Predictor = 1;    // 2: horizontal differencing, from each tile's left edge
    uint8_t Pad = 0x5A;        // the bytes of an edge tile outside the image
    // The encoder of a compression this code has none of (8, Deflate, from
    // tests that link zlib); it gives each tile's bytes.
    std::vector<uint8_t> (*Encode)(const std::vector<uint8_t>&) = nullptr;
};

// Each tile's bytes before compression, row after row of tiles.
std::vector<std::vector<uint8_t>> TilesOfRows(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                              const TileShape& shape);
// Each tile as the file holds it: differenced and compressed.
std::vector<std::vector<uint8_t>> EncodedTiles(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                               const TileShape& shape);
// The image's pixel tags (as UncompressedTiff), the tile sizes, Compression
// and Predictor; no tile tables, for tests that write their own.
TiffBuilder TiledTiffFields(const TestImage& image, const TileShape& shape);
// The whole file: the fields and the encoded tiles with their tables (LONG).
TiffBuilder TiledTiff(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows, const TileShape& shape);
