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

// The call's rows and columns, as tile delivery picks them.
struct CallPick {
    uint64_t FirstRow, Rows, FirstColumn, Columns, Step;
};

// A band that ends inside a row of compressed tiles fills the tile-row cache
// with the row's rows (all of them where they fit), unless the cache holds
// the band's rows already.
enum class RowUse { Direct, Cache, Held };

RowUse UseOfTileRow(const CallPick& p, const TileLayout& t, uint32_t tr, ItemSpan rows) {
    const ReaderState& r = Reader;
    if (!r.ReadInProgress || p.Step != 1 || r.Description.Compression == CompressionNone) return RowUse::Direct;
    const uint64_t top = static_cast<uint64_t>(tr) * t.Length;
    const uint64_t end = top + t.Length < r.Description.ImageLength ? top + t.Length : r.Description.ImageLength;
    if (p.FirstRow <= top && p.FirstRow + p.Rows >= end) return RowUse::Direct;
    const TileRowCache& c = r.TileCache;
    if (c.Held && c.TileRow == tr && c.FirstRow <= rows.First && rows.Last < static_cast<uint64_t>(c.FirstRow) + c.RowCount) {
        return RowUse::Held;
    }
    return RowUse::Cache;
}

}  // namespace

TileJobList ListTileJobs(const RowPlan& plan, const TileLayout& t, TileJob* jobs, uint32_t room) {
    const ReaderState& r = Reader;
    const CallPick p{static_cast<uint64_t>(r.DecodeRow), static_cast<uint64_t>(plan.OutRows), plan.SkipLeft,
                     plan.OutWidth, static_cast<uint64_t>(plan.Reduction)};
    const uint32_t firstTr = static_cast<uint32_t>(p.FirstRow / t.Length);
    const uint32_t lastTr = static_cast<uint32_t>((p.FirstRow + (p.Rows - 1) * p.Step) / t.Length);
    TileJobList list{0, 0, 0, r.BottomUpBands != 0 ? lastTr : firstTr, r.BottomUpBands};
    const uint64_t imageEnd = r.Description.ImageLength;
    const uint32_t chunks = ChunkCount();
    for (uint32_t i = 0; i <= lastTr - firstTr; i++) {
        const uint32_t tr = list.Upward ? lastTr - i : firstTr + i;
        const uint64_t top = static_cast<uint64_t>(tr) * t.Length;
        const ItemSpan rows = ItemsIn(top, t.Length, p.FirstRow, p.Rows, p.Step);
        if (!rows.Any) continue;
        const RowUse use = UseOfTileRow(p, t, tr, rows);
        if (use == RowUse::Held) continue;
        const uint64_t lastRow = use == RowUse::Cache ? (top + t.Length < imageEnd ? top + t.Length : imageEnd) - 1 - top
                                                      : rows.Last - top;
        for (uint32_t tc = static_cast<uint32_t>(p.FirstColumn / t.Width); tc < t.Across; tc++) {
            const uint64_t left = static_cast<uint64_t>(tc) * t.Width;
            if (left > p.FirstColumn + (p.Columns - 1) * p.Step) break;
            const ItemSpan cols = ItemsIn(left, t.Width, p.FirstColumn, p.Columns, p.Step);
            if (!cols.Any) continue;
            const uint64_t chunk = static_cast<uint64_t>(tr) * t.Across + tc;
            // Delivery fails at a tile the tables do not have: nothing after it is decoded.
            if (chunk >= chunks) return list;
            const uint64_t need = lastRow * t.RowBytes + FileRowBytes(t.PixelBits, cols.Last - left + 1);
            if (list.Count < room && jobs != nullptr) {
                const uint64_t key = static_cast<uint64_t>(i) * t.Across + tc;
                jobs[list.Count] = TileJob{static_cast<uint32_t>(chunk), static_cast<uint32_t>(key),
                                           need < UINT32_MAX ? static_cast<uint32_t>(need) : UINT32_MAX};
            }
            list.Count++;
            list.Bytes += need;
            if (need > list.Largest) list.Largest = need;
        }
    }
    return list;
}

uint64_t TileKey(const TileSession& s, uint32_t chunk) {
    const uint32_t tr = chunk / s.Across;
    const uint32_t tc = chunk % s.Across;
    if (s.Upward ? tr > s.FirstTileRow : tr < s.FirstTileRow) return UINT64_MAX;
    const uint64_t i = s.Upward ? s.FirstTileRow - tr : tr - s.FirstTileRow;
    return i * s.Across + tc;
}
