// A tiled image's rows into the host's bitmap, tile by tile: each row of
// tiles that holds delivered rows, each tile of it that holds delivered
// columns, decoded as far as its last delivered row straight into the
// bitmap rows (read/tile_source.h), with one tile row of buffer at most.
// Bands that end inside a row of tiles take it from the tile-row cache
// (read/tile_row_cache.h) while it fits the budget.
#pragma once

#include "read/row_plan.h"

// The call's rows start at image row Reader.DecodeRow, Reduction apart;
// DecodeRow is left at the row after the last one delivered.
void DeliverTileRows(RowPlan& plan);
