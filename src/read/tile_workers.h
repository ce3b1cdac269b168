// Tiles decoded by worker threads inside one call. When a tiled read's call
// decodes enough LZW or Deflate tiles, W workers (W from the processors the
// process may use; none for small reads) decode the tiles the call needs,
// in delivery order, each into a slot of a bounded ring, while the calling
// thread runs tile delivery as always and takes each tile's decoded bytes
// from its slot. A tile whose worker did not decode every byte the call
// needs cleanly (damaged, short or missing data, the file ended) is decoded
// by the calling thread itself, the serial way, so that rows, statuses and
// progress are exactly the serial read's; workers never write the host's
// buffer. Threads exist only inside the call; they touch nothing but the
// session handed to them (read/tile_session.h).
#pragma once
#include <cstdint>

#include "read/row_plan.h"
#include "read/tile_layout.h"

// Starts workers for the planned call where they pay; false when there are
// none (the call then decodes every tile serially).
bool BeginTileWorkers(const RowPlan& plan, const TileLayout& t);
// Stops and joins them, and releases what they used.
void EndTileWorkers();
// The decoded bytes of tile `chunk` from its start, when a worker decoded
// at least `end` of them cleanly for this call; null: decode it serially.
// The bytes stay valid until the next call of this or EndTileWorkers.
const uint8_t* TileBytesFromWorkers(uint32_t chunk, uint64_t end);
