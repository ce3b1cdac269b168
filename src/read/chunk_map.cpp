#include "read/chunk_map.h"

#include "tiff/file_row.h"

uint32_t RowsOfChunk(uint32_t k) {
    const ImageDescription& d = Reader.Description;
    uint64_t first = static_cast<uint64_t>(k) * d.RowsPerStrip;
    uint64_t left = first < d.ImageLength ? d.ImageLength - first : 0;
    uint64_t rows = d.RowsPerStrip != 0 && d.RowsPerStrip < left ? d.RowsPerStrip : left;
    return rows > 0 ? static_cast<uint32_t>(rows) : 1;
}

uint64_t ChunkRowBytes() {
    const ImageDescription& d = Reader.Description;
    uint64_t bits = 0;
    for (uint8_t b : d.BitsPerSample) bits += b;
    return FileRowBytes(bits, d.ImageWidth);
}

uint64_t ChunkRowsBytes(uint32_t k, uint32_t above) {
    const uint32_t rows = RowsOfChunk(k);
    return above < rows ? (rows - above) * ChunkRowBytes() : 0;
}
