#include "read/chunk_map.h"

uint32_t RowsOfChunk(uint32_t k) {
    const ImageDescription& d = Reader.Description;
    if (ImageIsTiled()) return d.TileLength;
    uint64_t first = static_cast<uint64_t>(k) * d.RowsPerStrip;
    uint64_t left = first < d.ImageLength ? d.ImageLength - first : 0;
    uint64_t rows = d.RowsPerStrip != 0 && d.RowsPerStrip < left ? d.RowsPerStrip : left;
    return rows > 0 ? static_cast<uint32_t>(rows) : 1;
}
