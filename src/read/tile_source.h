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

// False on failure (the status says why). scratch holds one tile row up to
// the last delivered column.
bool DecodeTile(const RowPlan& plan, const TileLayout& t, const TileRequest& q, uint8_t* scratch);
