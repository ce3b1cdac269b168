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
    // Through the sample stage a tile's rows are its delivered pixels.
    if (Reader.Samples.Active) {
        t.PixelBits = d.DeliveredBits;
        t.Samples = d.DeliveredBits >= 8 ? d.DeliveredBits / 8u : 1u;
        t.SampleBits = d.DeliveredBits >= 8 ? 8u : d.DeliveredBits;
    } else {
        t.Samples = d.SamplesPerPixel;
        t.SampleBits = d.BitsPerSample[0];
        t.PixelBits = t.Samples * t.SampleBits;
    }
    t.RowBytes = FileRowBytes(t.PixelBits, t.Width);
    return t;
}

// A tile's bytes are counted in 64 bits from its start; a tile whose size
// passes 2^62 bytes (which no file holds) would wrap them.
constexpr uint64_t LargestTileBytes = uint64_t{1} << 62;

void CheckTileFields(const ImageDescription& d) {
    if (d.TileWidth == 0 || d.TileLength == 0) return Fail(StatusMalformed);
    if (d.TileOffsets == nullptr || d.TileByteCounts == nullptr) return Fail(StatusMalformed);
    const uint64_t rowBytes = FileRowBytes(static_cast<uint64_t>(d.SamplesPerPixel) * d.BitsPerSample[0], d.TileWidth);
    if (rowBytes > LargestTileBytes / d.TileLength) return Fail(StatusMalformed);
}

void TakeOverDifferencing(ImageDescription& d) {
    Reader.UndoDifferencing = d.Predictor == PredictorHorizontal ? 1 : 0;
    if (!Reader.UndoDifferencing) return;
    // 2-bit values are delivered as 4-bit indices, and 16-bit ones reduced
    // to 8 bits, whose sums would wrap at the wrong size (the stage undoes
    // 16-bit differencing itself under the codecs that define it).
    if (Reader.Samples.Active && Reader.Samples.SampleBytes != 1) return Fail(StatusUnsupported);
    d.Predictor = 1;
}

void FitSampleStageToTiles(const ImageDescription& d, SampleStageRecord& s) {
    if (!s.Active) return;
    if (s.SampleBytes == 0) {
        s.UnitsPerRow = (static_cast<uint64_t>(d.TileWidth) + 3) / 4;
        s.LastUnitOut = static_cast<uint32_t>(FileRowBytes(4, d.TileWidth) - 2 * (s.UnitsPerRow - 1));
        return;
    }
    s.UnitsPerRow = d.TileWidth;
}
