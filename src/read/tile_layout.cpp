#include "read/tile_layout.h"

#include "core/module_state.h"
#include "read/chunk_map.h"
#include "read/reader_state.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

TileLayout CurrentTileLayout() {
    const ImageDescription& d = Reader.Description;
    TileLayout t{};
    t.Width = d.TileWidth;
    t.Length = d.TileLength;
    t.Across = TilesAcross();
    t.Down = (d.ImageLength - 1) / d.TileLength + 1;
    t.Samples = d.SamplesPerPixel;
    t.SampleBits = d.BitsPerSample[0];
    for (uint8_t b : d.BitsPerSample) t.PixelBits += b;
    t.RowBytes = FileRowBytes(t.PixelBits, t.Width);
    return t;
}

void CheckTileFields(const ImageDescription& d) {
    if (d.TileWidth == 0 || d.TileLength == 0) return Fail(StatusMalformed);
    if (d.TileOffsets == nullptr || d.TileByteCounts == nullptr) return Fail(StatusMalformed);
}

void TakeOverDifferencing(ImageDescription& d) {
    Reader.UndoDifferencing = d.Predictor == PredictorHorizontal ? 1 : 0;
    if (Reader.UndoDifferencing) d.Predictor = 1;
}
