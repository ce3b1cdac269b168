#include "read/tile_jobs.h"

#include "read/chunk_map.h"
#include "read/reader_state.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {

// The delivered items (rows or columns, `first` on, `step` apart, `count` of
// them) inside [start, start + size): the first and last as image indices.
struct ItemSpan {
    uint64_t First;
    uint64_t Last;
    bool Any;
};

ItemSpan ItemsIn(uint64_t start, uint64_t size, uint64_t first, uint64_t count, uint64_t step) {
    const uint64_t lastItem = first + (count - 1) * step;
    const uint64_t end = start + size;
    if (end <= first || start > lastItem) return ItemSpan{0, 0, false};
    const uint64_t from = start > first ? (start - first + step - 1) / step : 0;
    const uint64_t to = ((end - 1 < lastItem ? end - 1 : lastItem) - first) / step;
    if (from > to) return ItemSpan{0, 0, false};
    return ItemSpan{first + from * step, first + to * step, true};
}

// A band that ends inside a row of compressed tiles fills the tile-row cache
// with the row's rows (all of them where they fit), unless the cache holds
// the band's rows already.
enum class RowUse { Direct, Cache, Held };

RowUse UseOfTileRow(const TilePlacement& p, uint32_t tr, ItemSpan rows) {
    const ReaderState& r = Reader;
    if (!r.ReadInProgress || p.Step != 1 || r.Description.Compression == CompressionNone) return RowUse::Direct;
    const uint64_t top = static_cast<uint64_t>(tr) * p.Length;
    const uint64_t end = top + p.Length < r.Description.ImageLength ? top + p.Length : r.Description.ImageLength;
    if (p.FirstRow <= top && p.FirstRow + p.Rows >= end) return RowUse::Direct;
    const TileRowCache& c = r.TileCache;
    if (c.Held && c.TileRow == tr && c.FirstRow <= rows.First && rows.Last < static_cast<uint64_t>(c.FirstRow) + c.RowCount) {
        return RowUse::Held;
    }
    return RowUse::Cache;
}

// Tiles that every plane read has: the last plane's, which has the fewest
// where a table ends early (delivery fails at the first tile one lacks).
uint32_t TilesOfEveryPlane(const TilePlacement& p) {
    const uint32_t count = TableCount();
    if (p.Planes <= 1) return count;
    const uint64_t base = static_cast<uint64_t>(p.Planes - 1) * p.ChunksPerPlane;
    if (base >= count) return 0;
    return count - base < p.ChunksPerPlane ? static_cast<uint32_t>(count - base) : p.ChunksPerPlane;
}

}  // namespace

TilePlacement PlacementOf(const RowPlan& plan, const TileLayout& t) {
    const ReaderState& r = Reader;
    TilePlacement p{};
    p.FirstRow = static_cast<uint64_t>(r.DecodeRow);
    p.Rows = static_cast<uint64_t>(plan.OutRows);
    p.FirstColumn = plan.SkipLeft;
    p.Columns = plan.OutWidth;
    p.Step = static_cast<uint64_t>(plan.Reduction);
    p.Out = plan.Bits + (plan.RequiredSize - plan.RowStride);
    p.OutStep = -static_cast<intptr_t>(plan.RowStride);
    p.Width = t.Width;
    p.Length = t.Length;
    p.Across = t.Across;
    p.RowBytes = t.RowBytes;
    p.PixelBits = t.PixelBits;
    p.Samples = t.Samples;
    p.SampleBits = t.SampleBits;
    p.Undo = r.UndoDifferencing;
    p.Staged = r.Samples.Active;
    // A plane's tile holds one sample a pixel.
    p.Planes = r.PlaneCount > 1 ? r.PlaneCount : 1;
    p.ChunksPerPlane = r.PlaneCount > 1 ? r.ChunksPerPlane : 0;
    const uint32_t samples = p.Planes > 1 ? 1 : r.Description.SamplesPerPixel;
    p.StoredRowBytes = FileRowBytes(static_cast<uint64_t>(samples) * r.Description.BitsPerSample[0], t.Width);
    // Tiles of whole-byte pixels share no byte of the host's rows; a slot of
    // stored samples is converted by the calling thread's stage.
    p.Enabled = plan.PixelBits % 8 == 0 && plan.PixelBits == t.PixelBits && !p.Staged;
    return p;
}

TileJobList ListTileJobs(const TilePlacement& p, TileJob* jobs, uint32_t room) {
    const ReaderState& r = Reader;
    const uint32_t firstTr = static_cast<uint32_t>(p.FirstRow / p.Length);
    const uint32_t lastTr = static_cast<uint32_t>((p.FirstRow + (p.Rows - 1) * p.Step) / p.Length);
    TileJobList list{0, 0, 0, r.BottomUpBands != 0 ? lastTr : firstTr, r.BottomUpBands, 0};
    const uint64_t imageEnd = r.Description.ImageLength;
    const uint32_t chunks = TilesOfEveryPlane(p);
    for (uint32_t i = 0; i <= lastTr - firstTr; i++) {
        const uint32_t tr = list.Upward ? lastTr - i : firstTr + i;
        const uint64_t top = static_cast<uint64_t>(tr) * p.Length;
        const ItemSpan rows = ItemsIn(top, p.Length, p.FirstRow, p.Rows, p.Step);
        if (!rows.Any) continue;
        const RowUse use = UseOfTileRow(p, tr, rows);
        if (use == RowUse::Held) continue;
        const uint64_t lastRow = use == RowUse::Cache ? (top + p.Length < imageEnd ? top + p.Length : imageEnd) - 1 - top
                                                      : rows.Last - top;
        for (uint32_t tc = static_cast<uint32_t>(p.FirstColumn / p.Width); tc < p.Across; tc++) {
            const uint64_t left = static_cast<uint64_t>(tc) * p.Width;
            if (left > p.FirstColumn + (p.Columns - 1) * p.Step) break;
            const ItemSpan cols = ItemsIn(left, p.Width, p.FirstColumn, p.Columns, p.Step);
            if (!cols.Any) continue;
            const uint64_t chunk = static_cast<uint64_t>(tr) * p.Across + tc;
            // Delivery fails at a tile the tables do not have: nothing after it is decoded.
            if (chunk >= chunks) return list;
            const uint64_t need = p.Staged ? (lastRow + 1) * p.StoredRowBytes
                                           : lastRow * p.RowBytes + FileRowBytes(p.PixelBits, cols.Last - left + 1);
            for (uint32_t plane = 0; plane < p.Planes; plane++) {
                if (list.Count < room && jobs != nullptr) {
                    const uint64_t key = static_cast<uint64_t>(i) * p.Across + tc;
                    const uint64_t at = static_cast<uint64_t>(plane) * p.ChunksPerPlane + chunk;
                    jobs[list.Count] = TileJob{static_cast<uint32_t>(at), static_cast<uint32_t>(key),
                                               need < UINT32_MAX ? static_cast<uint32_t>(need) : UINT32_MAX,
                                               use == RowUse::Direct ? uint8_t{1} : uint8_t{0},
                                               static_cast<uint8_t>(plane)};
                }
                list.Count++;
                if (use != RowUse::Direct) list.Cached++;
                list.Bytes += need;
            }
            if (need > list.Largest) list.Largest = need;
        }
    }
    return list;
}

TileRequest ForecastRequest(const TilePlacement& p, uint32_t chunk) {
    const uint32_t tr = chunk / p.Across;
    const uint32_t tc = chunk % p.Across;
    const uint64_t top = static_cast<uint64_t>(tr) * p.Length;
    const uint64_t left = static_cast<uint64_t>(tc) * p.Width;
    const ItemSpan rows = ItemsIn(top, p.Length, p.FirstRow, p.Rows, p.Step);
    const ItemSpan cols = ItemsIn(left, p.Width, p.FirstColumn, p.Columns, p.Step);
    TileRequest q{};
    q.Chunk = chunk;
    q.FirstRow = static_cast<uint32_t>(rows.First - top);
    q.Rows = static_cast<uint32_t>((rows.Last - rows.First) / p.Step + 1);
    q.RowStep = static_cast<uint32_t>(p.Step);
    q.FirstColumn = static_cast<uint32_t>(cols.First - left);
    q.Columns = static_cast<uint32_t>((cols.Last - cols.First) / p.Step + 1);
    q.ColumnStep = static_cast<uint32_t>(p.Step);
    q.Out = p.Out + static_cast<intptr_t>((rows.First - p.FirstRow) / p.Step) * p.OutStep;
    q.OutStep = p.OutStep;
    q.OutAt = static_cast<uint32_t>((cols.First - p.FirstColumn) / p.Step);
    return q;
}

uint64_t TileKey(const TileSession& s, uint32_t chunk) {
    const uint32_t tr = chunk / s.Place.Across;
    const uint32_t tc = chunk % s.Place.Across;
    if (s.Upward ? tr > s.FirstTileRow : tr < s.FirstTileRow) return UINT64_MAX;
    const uint64_t i = s.Upward ? s.FirstTileRow - tr : tr - s.FirstTileRow;
    return i * s.Place.Across + tc;
}
