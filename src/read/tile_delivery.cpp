#include "read/tile_delivery.h"

#include <cstring>

#include "core/module_state.h"
#include "core/progress.h"
#include "platform/memory.h"
#include "read/reader_state.h"
#include "read/row_placement.h"
#include "read/tile_row_cache.h"
#include "read/tile_source.h"
#include "read/tile_workers.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {

// The image rows and columns a call delivers, and where its rows go.
struct TilePick {
    uint32_t FirstRow;
    uint32_t Rows;
    uint32_t FirstColumn;
    uint32_t Columns;
    uint32_t Step;
    uint8_t* Out;      // bitmap row of the first delivered row
    intptr_t OutStep;  // to the next delivered row's
};

// The delivered items (rows or columns) of one tile: first and count, as
// indices of the delivered ones, for a tile spanning [start, start + size).
struct PickRange {
    uint32_t First;
    uint32_t Count;
};

PickRange RangeIn(uint64_t start, uint64_t size, uint32_t first, uint32_t count, uint32_t step) {
    const uint64_t end = start + size;
    const uint64_t lastItem = first + static_cast<uint64_t>(count - 1) * step;
    if (end <= first || start > lastItem) return PickRange{0, 0};
    const uint64_t from = start > first ? (start - first + step - 1) / step : 0;
    const uint64_t to = (end - 1 < lastItem ? end - 1 - first : lastItem - first) / step;
    if (from > to) return PickRange{0, 0};
    return PickRange{static_cast<uint32_t>(from), static_cast<uint32_t>(to - from + 1)};
}

// The delivered rows of row of tiles tr into their bitmap rows: each tile
// that holds delivered columns, as far as its last delivered row.
bool DecodeTileRow(const RowPlan& plan, const TileLayout& t, const TilePick& p, uint32_t tr, PickRange rows,
                   const TileScratch& scratch) {
    const uint64_t top = static_cast<uint64_t>(tr) * t.Length;
    const uint32_t firstRow = static_cast<uint32_t>(p.FirstRow + static_cast<uint64_t>(rows.First) * p.Step - top);
    const uint32_t lastColumn = p.FirstColumn + (p.Columns - 1) * p.Step;
    for (uint32_t tc = p.FirstColumn / t.Width; tc <= lastColumn / t.Width; tc++) {
        const uint64_t left = static_cast<uint64_t>(tc) * t.Width;
        const PickRange cols = RangeIn(left, t.Width, p.FirstColumn, p.Columns, p.Step);
        if (cols.Count == 0) continue;
        // A tile past 32 bits is one no table has (UINT32_MAX).
        const uint64_t chunk = static_cast<uint64_t>(tr) * t.Across + tc;
        TileRequest q{};
        q.Chunk = chunk < UINT32_MAX ? static_cast<uint32_t>(chunk) : UINT32_MAX;
        q.FirstRow = firstRow;
        q.Rows = rows.Count;
        q.RowStep = p.Step;
        q.FirstColumn = static_cast<uint32_t>(p.FirstColumn + static_cast<uint64_t>(cols.First) * p.Step - left);
        q.Columns = cols.Count;
        q.ColumnStep = p.Step;
        q.Out = p.Out + static_cast<intptr_t>(rows.First) * p.OutStep;
        q.OutStep = p.OutStep;
        q.OutAt = cols.First;
        if (!DecodeTile(plan, t, q, scratch)) return false;
    }
    return true;
}

// Bitmap row bytes past the last pixel's are zero, also in the last byte
// that pixels only part fill (pixels are set into their bytes, not copied).
void ZeroTails(const RowPlan& plan, uint8_t* first, intptr_t step, uint32_t rows) {
    const uint64_t from = static_cast<uint64_t>(plan.PixelBits) * plan.OutWidth / 8;
    for (uint32_t i = 0; i < rows; i++) PadRow(plan, first + static_cast<intptr_t>(i) * step, from);
}

// The image rows [Top, End) of row of tiles tr.
struct TileRowSpan {
    uint32_t Top;
    uint32_t End;
};

TileRowSpan SpanOfTileRow(const TileLayout& t, uint32_t tr) {
    const uint64_t top = static_cast<uint64_t>(tr) * t.Length;
    const uint32_t length = Reader.Description.ImageLength;
    return TileRowSpan{static_cast<uint32_t>(top), top + t.Length < length ? static_cast<uint32_t>(top + t.Length) : length};
}

// Bitmap rows the cache may hold.
uint64_t CacheRowsAllowed(const RowPlan& plan) { return TileRowCacheBudget / static_cast<uint64_t>(plan.RowStride); }

// A band that takes only part of row of tiles tr, compressed: its rows come
// from the tile-row cache, which holds as many of the row's rows as the
// budget allows (all of them when they fit), so that the bands after it
// find theirs there. Uncompressed tiles need no cache: a band reads only its
// own rows of them.
bool UsesCache(const RowPlan& plan, const TileLayout& t, const TilePick& p, uint32_t tr, PickRange rows) {
    if (!Reader.ReadInProgress || p.Step != 1 || Reader.Description.Compression == CompressionNone) return false;
    const TileRowSpan span = SpanOfTileRow(t, tr);
    const bool whole = p.FirstRow <= span.Top && p.FirstRow + static_cast<uint64_t>(p.Rows) >= span.End;
    return !whole && rows.Count <= CacheRowsAllowed(plan);
}

// The rows of tr to hold for a band of image rows [first, last]: from the
// band on in the direction the bands go (down for top-down bands, up for
// bottom-up ones), as many as the budget allows.
TileRowSpan RowsToHold(const RowPlan& plan, TileRowSpan span, uint32_t first, uint32_t last) {
    const uint64_t allowed = CacheRowsAllowed(plan);
    const uint32_t n = span.End - span.Top < allowed ? span.End - span.Top : static_cast<uint32_t>(allowed);
    if (Reader.BottomUpBands) {
        const uint32_t from = last + 1 - span.Top >= n ? last + 1 - n : span.Top;
        return TileRowSpan{from, from + n};
    }
    const uint32_t from = span.End - first >= n ? first : span.End - n;
    return TileRowSpan{from, from + n};
}

bool DeliverFromCache(const RowPlan& plan, const TileLayout& t, const TilePick& p, uint32_t tr, PickRange rows,
                      const TileScratch& scratch) {
    const uint32_t first = p.FirstRow + rows.First;
    const uint32_t last = first + rows.Count - 1;
    TileRowCache& c = Reader.TileCache;
    if (!(c.Held && c.TileRow == tr && c.FirstRow <= first && last < c.FirstRow + c.RowCount)) {
        const TileRowSpan hold = RowsToHold(plan, SpanOfTileRow(t, tr), first, last);
        const uint32_t n = hold.End - hold.Top;
        uint8_t* held = TileCacheRows(static_cast<uint32_t>(n * static_cast<uint64_t>(plan.RowStride)));
        if (held == nullptr) return false;
        TilePick pick = p;
        pick.FirstRow = hold.Top;
        pick.Rows = n;
        pick.Out = held;
        pick.OutStep = static_cast<intptr_t>(plan.RowStride);
        ZeroTails(plan, pick.Out, pick.OutStep, n);
        if (!DecodeTileRow(plan, t, pick, tr, PickRange{0, n}, scratch)) return false;
        c = TileRowCache{c.Rows, c.Size, tr, hold.Top, n, 1};
    }
    for (uint32_t i = 0; i < rows.Count; i++) {
        std::memcpy(p.Out + static_cast<intptr_t>(rows.First + i) * p.OutStep,
                    c.Rows + static_cast<uint64_t>(first - c.FirstRow + i) * static_cast<uint64_t>(plan.RowStride),
                    static_cast<size_t>(plan.RowStride));
    }
    return true;
}

// One tile row's bytes up to the last delivered column of the widest
// tile: the scratch row of the tiles that cannot decode in place.
uint64_t ScratchBytes(const TileLayout& t, const TilePick& p) {
    const uint64_t lastColumn = p.FirstColumn + static_cast<uint64_t>(p.Columns - 1) * p.Step;
    const uint64_t widest = lastColumn + 1 < t.Width ? lastColumn + 1 : t.Width;
    return FileRowBytes(t.PixelBits, widest);
}

// Rows of tiles in the order the bands go, so that the one a band ends in
// is the one it leaves in the cache for the next band: top down, or bottom
// up for bottom-up bands.
void DeliverPick(const RowPlan& plan, const TileLayout& t, const TilePick& p, const TileScratch& scratch) {
    const uint32_t firstRow = p.FirstRow / t.Length;
    const uint32_t lastRow = (p.FirstRow + (p.Rows - 1) * p.Step) / t.Length;
    const bool upward = Reader.BottomUpBands != 0;
    for (uint32_t i = 0; i <= lastRow - firstRow; i++) {
        const uint32_t tr = upward ? lastRow - i : firstRow + i;
        const PickRange rows = RangeIn(static_cast<uint64_t>(tr) * t.Length, t.Length, p.FirstRow, p.Rows, p.Step);
        if (rows.Count == 0) continue;
        const bool ok = UsesCache(plan, t, p, tr, rows) ? DeliverFromCache(plan, t, p, tr, rows, scratch)
                                                        : DecodeTileRow(plan, t, p, tr, rows, scratch);
        if (!ok) return;
        for (uint32_t k = 0; k < rows.Count; k++) {
            StepProgress(Reader.Progress, 1);
            if (StatusCode != StatusOk) return;
        }
    }
}

}  // namespace

void DeliverTileRows(RowPlan& plan) {
    if (plan.OutRows <= 0) return;
    const TileLayout t = CurrentTileLayout();
    TilePick p{};
    p.FirstRow = static_cast<uint32_t>(Reader.DecodeRow);
    p.Rows = static_cast<uint32_t>(plan.OutRows);
    p.FirstColumn = plan.SkipLeft;
    p.Columns = plan.OutWidth;
    p.Step = static_cast<uint32_t>(plan.Reduction);
    p.Out = OutputRow(plan, 0);
    p.OutStep = OutputRowStep(plan);
    const uint64_t scratchBytes = ScratchBytes(t, p);
    if (scratchBytes > LargestDelivery) return Fail(StatusUnsupported);
    // A block for tiles of short rows, no larger than one such tile.
    const uint64_t tileBytes = t.RowBytes * t.Length;
    const uint32_t blockBytes = static_cast<uint32_t>(tileBytes < TileBlockBytes ? tileBytes : TileBlockBytes);
    const bool block = scratchBytes < ShortTileRowBytes;
    TileScratch scratch{static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(scratchBytes))), nullptr, 0};
    if (block && scratch.Row != nullptr) {
        scratch.Block = static_cast<uint8_t*>(MemAlloc(blockBytes));
        scratch.BlockBytes = scratch.Block != nullptr ? blockBytes : 0;
    }
    if (scratch.Row == nullptr || (block && scratch.Block == nullptr)) {
        MemFree(scratch.Row);
        return Fail(StatusNoMemory);
    }
    ZeroTails(plan, p.Out, p.OutStep, p.Rows);
    const bool workers = BeginTileWorkers(plan, t);
    DeliverPick(plan, t, p, scratch);
    if (workers) EndTileWorkers();
    MemFree(scratch.Block);
    MemFree(scratch.Row);
    Reader.DecodeRow += static_cast<int64_t>(p.Rows) * p.Step;
}
