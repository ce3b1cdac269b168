#include "read/chunk_map.h"

#include "tiff/file_row.h"

uint32_t RowsOfChunk(uint32_t k) {
    const ImageDescription& d = Reader.Description;
    if (ImageIsTiled()) return d.TileLength;
    uint64_t first = static_cast<uint64_t>(k) * d.RowsPerStrip;
    uint64_t left = first < d.ImageLength ? d.ImageLength - first : 0;
    uint64_t rows = d.RowsPerStrip != 0 && d.RowsPerStrip < left ? d.RowsPerStrip : left;
    return rows > 0 ? static_cast<uint32_t>(rows) : 1;
}

uint64_t ChunkRowBytes() {
    const ImageDescription& d = Reader.Description;
    // A plane's chunks hold its one sample; a tile's rows are TileWidth
    // pixels, padding included.
    uint64_t bits = 0;
    if (Reader.PlaneCount > 1) {
        bits = d.BitsPerSample[Reader.Plane];
    } else {
        // Samples past the fourth have the first one's bits.
        const uint32_t listed = d.SamplesPerPixel < 4 ? d.SamplesPerPixel : 4;
        for (uint32_t i = 0; i < listed; i++) bits += d.BitsPerSample[i];
        if (d.SamplesPerPixel > 4) bits += static_cast<uint64_t>(d.SamplesPerPixel - 4) * d.BitsPerSample[0];
    }
    return FileRowBytes(bits, ImageIsTiled() ? d.TileWidth : d.ImageWidth);
}

uint64_t ChunkRowsBytes(uint32_t k, uint32_t above) {
    const uint32_t rows = RowsOfChunk(k);
    return above < rows ? (rows - above) * ChunkRowBytes() : 0;
}
