// One tile decoded as far as a call needs it: its rows from the first
// delivered one to the last, each only up to its last delivered column,
// differencing undone from the tile's left edge, the delivered pixels put
// into bitmap rows. The tile's bytes go through the strip input and the
// image's decoder (read/decoder_table.h), as a strip's do, so a tile holds
// what a strip holds and fails as a strip fails: bytes that end before the
// rows needed end the read (6; 2 where the file ended), damaged data with
// the decoder's status, a tile the tables do not have with 6.
#pragma once
#include <cstdint>

#include "read/row_plan.h"
#include "read/tile_layout.h"

struct TileRequest {
    uint32_t Chunk;
    uint32_t FirstRow;     // in the tile, of the first delivered row
    uint32_t Rows;         // delivered rows, RowStep apart
    uint32_t RowStep;
    uint32_t FirstColumn;  // in the tile, of the first delivered pixel
    uint32_t Columns;      // delivered pixels, ColumnStep apart
    uint32_t ColumnStep;
    uint8_t* Out;          // bitmap row of the first delivered row
    intptr_t OutStep;      // bytes from one delivered row's bitmap row to the next
    uint32_t OutAt;        // bitmap pixel of the first delivered pixel
};

// Where decoded rows go before they are delivered: Row holds one tile row up
// to the last delivered column; Block, when not null, BlockBytes of a tile's
// rows, so that a tile of short rows is taken in one request.
struct TileScratch {
    uint8_t* Row;
    uint8_t* Block;
    uint32_t BlockBytes;
};

// Tiles whose rows are shorter than this take their rows in one request of
// the decoder (one copy more, many calls fewer); longer rows go one by one,
// straight into the bitmap where their pixels allow.
constexpr uint32_t ShortTileRowBytes = 1024;
// The most bytes of one tile taken in one request: a 256 x 256 tile of four
// samples.
constexpr uint32_t TileBlockBytes = 256 * 1024;

// False on failure (the status says why).
bool DecodeTile(const RowPlan& plan, const TileLayout& t, const TileRequest& q, const TileScratch& scratch);
