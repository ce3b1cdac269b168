// Where the image's rows lie: in chunks, each a run of rows with bytes of
// its own that decode from their own start. Today a chunk is a strip, which
// spans every column; tiles and separate planes will be chunks too, and
// only this map then learns their shape. Everything that asks which chunk
// holds a row, where in it the row lies or where a chunk's bytes are asks
// here, not RowsPerStrip or the strip tables.
#pragma once
#include <cstdint>

#include "read/reader_state.h"

// Where image row `row`, column `column` lies. Rows are counted in 32 bits
// (an image has fewer than 2^32 of them), so that a 32-bit build divides
// without a library call.
struct ChunkPlace {
    uint32_t Chunk;
    uint32_t RowInChunk;     // rows of the chunk above it
    uint32_t ColumnInChunk;  // columns of the chunk before it (strips: the column itself)
};

inline uint32_t RowsPerChunk() { return Reader.Description.RowsPerStrip; }

inline ChunkPlace ChunkAt(uint32_t row, uint32_t column) {
    const uint32_t rows = RowsPerChunk();
    return ChunkPlace{row / rows, row % rows, column};
}

// The chunk that begins the row's run of chunks, as ChunkAt(row, 0).
inline ChunkPlace ChunkOfRow(uint32_t row) { return ChunkAt(row, 0); }

inline uint32_t ChunkCount() { return Reader.Description.StripCount; }
inline uint64_t ChunkOffset(uint32_t chunk) { return Reader.Description.StripOffsets[chunk]; }
inline uint64_t ChunkByteCount(uint32_t chunk) { return Reader.Description.StripByteCounts[chunk]; }

// Rows of chunk k: RowsPerChunk, the last chunk what is left of the image
// (at least 1).
uint32_t RowsOfChunk(uint32_t k);
// The decoded bytes of one row of a chunk, and of chunk k's rows from row
// `above` of it on: what its decoder owes the rows.
uint64_t ChunkRowBytes();
uint64_t ChunkRowsBytes(uint32_t k, uint32_t above);
