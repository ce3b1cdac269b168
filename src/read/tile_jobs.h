// The tiles a tiled read's call decodes, listed before it delivers a row:
// each row of tiles that holds delivered rows, in the order the bands go,
// and each tile of it that holds delivered columns, with the decoded bytes
// from the tile's start that the call takes from it (to its last delivered
// row's last delivered column, or for a band that fills the tile-row cache
// to the image's last row in the tile). A row of tiles the cache already
// holds for this call is no job. The list is a forecast of what tile
// delivery asks for: a tile it asks for that is not listed, or asked for
// further than listed, is simply decoded serially.
#pragma once
#include <cstdint>

#include "read/row_plan.h"
#include "read/tile_layout.h"
#include "read/tile_session.h"

struct TileJobList {
    uint32_t Count;
    uint64_t Bytes;    // decoded bytes of all of them
    uint64_t Largest;  // the most one of them takes
    uint32_t FirstTileRow;
    uint8_t Upward;
    uint32_t Cached;   // of them, those bound for the tile-row cache
};

// The call's pick and where its rows go, as tile delivery works them out.
TilePlacement PlacementOf(const RowPlan& plan, const TileLayout& t);
// Lists the call's jobs into jobs (room of them; null: only counted). The
// count is that of every job, also of those past room.
TileJobList ListTileJobs(const TilePlacement& p, TileJob* jobs, uint32_t room);

// A tile's place in delivery order (as TileJob::Key); UINT64_MAX for a tile
// outside the call's rows of tiles.
uint64_t TileKey(const TileSession& s, uint32_t chunk);
