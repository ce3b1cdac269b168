// Tiles decoded by worker threads inside one call. When a tiled read's call
// decodes enough LZW or Deflate tiles, W workers (W from the processors the
// process may use; none for small reads) decode the tiles the call needs,
// in delivery order, each into a slot of a bounded ring, while the calling
// thread runs tile delivery as always and takes each tile's decoded bytes
// from its slot. A tile whose worker did not decode every byte the call
// needs cleanly (damaged, short or missing data, the file ended) is decoded
// by the calling thread itself, the serial way, so that rows, statuses and
// progress are exactly the serial read's. Workers write the host's buffer
// only where a call places whole-byte pixels: there a worker puts a
// clean tile's pixels into the host's rows itself, keeping their old bytes,
// and the tiles that delivery does not reach are put back as the host left
// them. Threads exist only inside the call; they touch nothing but the
// session handed to them (read/tile_session.h).
#pragma once
#include <cstdint>

#include "read/row_plan.h"
#include "read/tile_layout.h"
#include "read/tile_source.h"

// Starts workers for the planned call where they pay; false when there are
// none (the call then decodes every tile serially).
bool BeginTileWorkers(const RowPlan& plan, const TileLayout& t);
// Stops and joins them, and releases what they used.
void EndTileWorkers();
// How request q (of `end` decoded bytes from the tile's start) comes from
// the workers: Placed, a worker put its pixels into the host's rows as
// asked; else Bytes, the tile's decoded bytes from its start, when a worker
// decoded them cleanly (valid until the next call of this or
// EndTileWorkers); neither: decode it serially.
struct TileFromWorkers {
    const uint8_t* Bytes;
    bool Placed;
};
TileFromWorkers TakeTileFromWorkers(const TileRequest& q, uint64_t end);
// Under the sample stage, the stored bytes of the tile whose Bytes the last
// TakeTileFromWorkers gave: the stage's inner source in place of the
// decoder's. Past what the worker decoded it goes on serially.
bool TakeWorkedStoredBytes(uint8_t* dst, uint32_t n);
