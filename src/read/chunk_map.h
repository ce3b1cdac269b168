// Where the image's rows lie: in chunks, each a run of rows with bytes of
// its own that decode from their own start. A chunk is a strip, which spans
// every column, or a tile, which spans TileWidth columns of TileLength rows
// (edge tiles padded to that size). Everything that asks which chunk holds
// a row, where in it the row lies or where a chunk's bytes are asks here,
// not RowsPerStrip or the strip and tile tables.
#pragma once
#include <cstdint>

#include "read/reader_state.h"

// Whether the image lies in tiles: any tile field given makes it so, as it
// does for peers; the description's checks then ask for all of them.
inline bool ImageIsTiled() {
    const ImageDescription& d = Reader.Description;
    return d.TileWidth != 0 || d.TileLength != 0 || d.TileOffsets != nullptr || d.TileByteCounts != nullptr;
}

// Where image row `row`, column `column` lies. Rows are counted in 32 bits
// (an image has fewer than 2^32 of them), so that a 32-bit build divides
// without a library call.
struct ChunkPlace {
    uint32_t Chunk;
    uint32_t RowInChunk;     // rows of the chunk above it
    uint32_t ColumnInChunk;  // columns of the chunk before it (strips: the column itself)
};

inline uint32_t RowsPerChunk() {
    const ImageDescription& d = Reader.Description;
    return ImageIsTiled() ? d.TileLength : d.RowsPerStrip;
}

// Tiles in one row of tiles (a tiled image's TileWidth is not 0 once its
// description is checked).
inline uint32_t TilesAcross() {
    const ImageDescription& d = Reader.Description;
    return d.TileWidth != 0 ? (d.ImageWidth - 1) / d.TileWidth + 1 : 1;
}

// A tile's index is below 2^32 only while the table can hold it: a place
// past 32 bits is given as UINT32_MAX, a chunk no table has.
inline ChunkPlace ChunkAt(uint32_t row, uint32_t column) {
    const ImageDescription& d = Reader.Description;
    if (!ImageIsTiled()) {
        const uint32_t rows = d.RowsPerStrip;
        return ChunkPlace{row / rows, row % rows, column};
    }
    const uint64_t k = static_cast<uint64_t>(row / d.TileLength) * TilesAcross() + column / d.TileWidth;
    return ChunkPlace{k < UINT32_MAX ? static_cast<uint32_t>(k) : UINT32_MAX, row % d.TileLength, column % d.TileWidth};
}

// The chunk that begins the row's run of chunks, as ChunkAt(row, 0).
inline ChunkPlace ChunkOfRow(uint32_t row) { return ChunkAt(row, 0); }

// The chunk tables: the tile tables of a tiled image, else the strip tables.
inline uint32_t TableCount() {
    const ImageDescription& d = Reader.Description;
    return ImageIsTiled() ? d.TileCount : d.StripCount;
}
inline const uint64_t* OffsetTable() {
    const ImageDescription& d = Reader.Description;
    return ImageIsTiled() ? d.TileOffsets : d.StripOffsets;
}
inline const uint64_t* ByteCountTable() {
    const ImageDescription& d = Reader.Description;
    return ImageIsTiled() ? d.TileByteCounts : d.StripByteCounts;
}

// Chunks of the active plane (read/plane_streams.h): with separate planes,
// plane p's chunks follow those of the planes before it in the tables,
// ChunksPerPlane each; a table that ends early leaves the last planes fewer
// (their rows then end the read, status 6).
inline uint32_t ChunkCount() {
    const uint32_t count = TableCount();
    if (Reader.PlaneCount <= 1) return count;
    const uint64_t base = static_cast<uint64_t>(Reader.Plane) * Reader.ChunksPerPlane;
    if (base >= count) return 0;
    return count - base < Reader.ChunksPerPlane ? static_cast<uint32_t>(count - base) : Reader.ChunksPerPlane;
}
inline uint64_t ChunkOffset(uint32_t chunk) {
    return OffsetTable()[static_cast<uint64_t>(Reader.Plane) * Reader.ChunksPerPlane + chunk];
}
inline uint64_t ChunkByteCount(uint32_t chunk) {
    return ByteCountTable()[static_cast<uint64_t>(Reader.Plane) * Reader.ChunksPerPlane + chunk];
}

// Rows of chunk k: RowsPerChunk, the last strip what is left of the image
// (at least 1); every tile has TileLength rows, edge tiles too.
uint32_t RowsOfChunk(uint32_t k);
// The decoded bytes of one row of a chunk, and of chunk k's rows from row
// `above` of it on: what its decoder owes the rows.
uint64_t ChunkRowBytes();
uint64_t ChunkRowsBytes(uint32_t k, uint32_t above);
