// The shape of a tiled image as one call reads it: tile size, tiles across
// and down, and the bytes of one row of one tile. Rows of a tile start on a
// byte boundary, as strip rows do, and edge tiles have the full size.
#pragma once
#include <cstdint>

#include "read/sample_stage.h"
#include "tiff/image_description.h"

struct TileLayout {
    uint32_t Width;
    uint32_t Length;
    uint32_t Across;
    uint32_t Down;
    uint32_t PixelBits;    // bits of one pixel as the file holds it
    uint32_t SampleBits;   // of each sample (the kinds read have one size for all)
    uint32_t Samples;
    uint64_t RowBytes;     // one row of one tile
};

TileLayout CurrentTileLayout();

// The checks of a tiled image's fields: both sizes and both tables are
// required, and a tile of at most 2^62 bytes (status 5). Counts that disagree were refused as the tables were
// read; tiles the image needs beyond the tables' count end the read where
// they are needed (status 6), as missing strips do.
void CheckTileFields(const ImageDescription& d);

// Differencing in a tiled file restarts at each tile's left edge, which a
// host undoing it along whole bitmap rows cannot know: the reader undoes it
// (Reader.UndoDifferencing) and reports Predictor 1, so that windows and
// reductions of such files work too.
void TakeOverDifferencing(ImageDescription& d);

// The sample stage (read/sample_stage.h) counts rows of a tile: TileWidth
// pixels each, its sums restarting at each tile's left edge.
void FitSampleStageToTiles(const ImageDescription& d, SampleStageRecord& s);
