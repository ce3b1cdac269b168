#include "read/tile_source.h"

#include <cstring>

#include "core/module_state.h"
#include "pixels/red_blue_swap.h"
#include "read/chunk_map.h"
#include "read/differencing.h"
#include "read/plane_streams.h"
#include "read/reader_state.h"
#include "read/row_placement.h"
#include "read/strip_input.h"
#include "read/tile_workers.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {

// Uncompressed bytes passed over by a seek rather than read through.
constexpr uint64_t SeekWorthBytes = 2 * StripBufferSize;
// The most bytes one pass of the decoder drops.
constexpr uint32_t DropPiece = 1u << 30;

// Where in the tile's decoded bytes the reading stands; Held, when not
// null, holds them all, decoded by a worker, in place of the decoder.
struct TileCursor {
    uint32_t Chunk;
    uint64_t At;
    const uint8_t* Held;
};

// Every plane's stream starts at the tile (the other planes open theirs as
// the sample stage begins the first row), and the stage at a row's start.
bool OpenTile(TileCursor& c) {
    if (c.Chunk >= ChunkCount()) {
        Fail(StatusDataExhausted);
        return false;
    }
    StartPlanesAtStrip(c.Chunk);
    OpenNextStrip();
    if (Reader.Samples.Active) {
        StartSampleStage(Reader.Samples, Reader.Decoder->Bytes, Reader.Description.Compression == CompressionNone);
    }
    c.At = 0;
    return StatusCode == StatusOk;
}

// Moves on to byte `to` of the decoded tile: uncompressed by a seek when the
// gap is long and the bytes lie inside the tile's count, else decoding and
// dropping (always through the sample stage, whose bytes are not the file's).
bool PassTo(const RowPlan& plan, TileCursor& c, uint64_t to) {
    if (c.Held != nullptr) {
        c.At = to;
        return true;
    }
    // Written so that an 8-byte offset near 2^64 cannot wrap past the test.
    const bool seekable = to <= ChunkByteCount(c.Chunk) && to <= UINT32_MAX && ChunkOffset(c.Chunk) <= UINT32_MAX - to;
    if (Reader.Description.Compression == CompressionNone && !Reader.Samples.Active && to - c.At >= SeekWorthBytes &&
        seekable) {
        OpenStripAt(c.Chunk, static_cast<uint32_t>(to), 0);
        c.At = to;
        return StatusCode == StatusOk;
    }
    while (c.At < to) {
        const uint32_t n = to - c.At < DropPiece ? static_cast<uint32_t>(to - c.At) : DropPiece;
        if (!plan.ByteSource(nullptr, n)) return false;
        c.At += n;
    }
    return true;
}

bool Take(const RowPlan& plan, TileCursor& c, uint8_t* dst, uint32_t n) {
    if (c.Held != nullptr) {
        std::memcpy(dst, c.Held + c.At, n);
    } else if (!plan.ByteSource(dst, n)) {
        return false;
    }
    c.At += n;
    return true;
}

// The bytes of one delivered row that the call needs: from the tile's left
// edge when differencing must be summed from there, else from the byte of
// the first delivered pixel; up to the byte of the last.
struct RowBytesNeeded {
    uint32_t Start;
    uint32_t Length;
    uint32_t FirstPixel;  // the first delivered pixel, counted from Start
};

RowBytesNeeded BytesNeeded(const TileLayout& t, const TileRequest& q) {
    const uint32_t last = q.FirstColumn + (q.Columns - 1) * q.ColumnStep;
    const uint64_t end = FileRowBytes(t.PixelBits, static_cast<uint64_t>(last) + 1);
    uint64_t start = 0;
    if (!Reader.UndoDifferencing) start = static_cast<uint64_t>(q.FirstColumn) * t.PixelBits / 8;
    const uint64_t skipped = start * 8 / t.PixelBits;
    return RowBytesNeeded{static_cast<uint32_t>(start), static_cast<uint32_t>(end - start),
                          static_cast<uint32_t>(q.FirstColumn - skipped)};
}

// Pixels whose bitmap bytes are the file's, taken straight into the bitmap
// row: whole bytes, every column, nothing to undo.
bool DecodesInPlace(const TileLayout& t, const TileRequest& q) {
    return !Reader.UndoDifferencing && q.ColumnStep == 1 && t.PixelBits % 8 == 0 && t.PixelBits <= 32;
}

// One decoded row's delivered pixels into their bitmap row, differencing
// undone first.
void DeliverTileRow(const RowPlan& plan, const TileLayout& t, const TileRequest& q, const RowBytesNeeded& need,
                    uint8_t* bytes, uint8_t* out) {
    if (Reader.UndoDifferencing) {
        UndoDifferencing(DifferencedRow{bytes, need.FirstPixel + (q.Columns - 1) * q.ColumnStep + 1, t.Samples,
                                        t.SampleBits});
    }
    PlacePixelRun(PixelRun{bytes, need.FirstPixel, q.ColumnStep, q.Columns, out, q.OutAt, plan.PixelBits});
}

// The bytes from the first delivered row's first needed byte to the last
// one's last, when they are few and every row between is decoded anyway
// (compressed, or no row dropped); 0: row by row.
uint64_t BlockSpan(const TileLayout& t, const TileRequest& q, const RowBytesNeeded& need, const TileScratch& s) {
    if (s.Block == nullptr || need.Length >= ShortTileRowBytes) return 0;
    if (Reader.Description.Compression == CompressionNone && q.RowStep != 1) return 0;
    const uint64_t span = static_cast<uint64_t>(q.Rows - 1) * q.RowStep * t.RowBytes + need.Length;
    return span <= s.BlockBytes ? span : 0;
}

bool DecodeTileBlock(const RowPlan& plan, const TileLayout& t, const TileRequest& q, const RowBytesNeeded& need,
                     TileCursor& c, const TileScratch& s, uint64_t span) {
    if (!PassTo(plan, c, q.FirstRow * t.RowBytes + need.Start)) return false;
    if (!Take(plan, c, s.Block, static_cast<uint32_t>(span))) return false;
    uint8_t* out = q.Out;
    const uint64_t step = static_cast<uint64_t>(q.RowStep) * t.RowBytes;
    for (uint32_t i = 0; i < q.Rows; i++, out += q.OutStep) DeliverTileRow(plan, t, q, need, s.Block + i * step, out);
    return true;
}

}  // namespace

bool DecodeTile(const RowPlan& plan, const TileLayout& t, const TileRequest& q, const TileScratch& scratch) {
    const RowBytesNeeded need = BytesNeeded(t, q);
    const uint64_t lastRow = q.FirstRow + static_cast<uint64_t>(q.Rows - 1) * q.RowStep;
    const TileFromWorkers worked = TakeTileFromWorkers(q, lastRow * t.RowBytes + need.Start + need.Length);
    if (worked.Placed) return true;
    TileCursor c{q.Chunk, 0, worked.Bytes};
    // Stored samples from a worker go through the stage as the decoder's
    // would. Separate planes open their streams at the tile as for a serial
    // tile: the stage begins each plane's rows there.
    if (c.Held != nullptr && Reader.Samples.Active) {
        if (Reader.PlaneCount > 1 && !OpenTile(c)) return false;
        StartSampleStage(Reader.Samples, TakeWorkedStoredBytes, false);
        c.Held = nullptr;
    } else if (c.Held == nullptr && !OpenTile(c)) {
        return false;
    }
    if (const uint64_t span = BlockSpan(t, q, need, scratch)) return DecodeTileBlock(plan, t, q, need, c, scratch, span);
    const bool inPlace = DecodesInPlace(t, q);
    const uint32_t pixelBytes = t.PixelBits / 8;
    uint8_t* out = q.Out;
    for (uint32_t i = 0; i < q.Rows; i++, out += q.OutStep) {
        const uint64_t row = q.FirstRow + static_cast<uint64_t>(i) * q.RowStep;
        if (!PassTo(plan, c, row * t.RowBytes + need.Start)) return false;
        if (inPlace) {
            uint8_t* dst = out + static_cast<uint64_t>(q.OutAt) * pixelBytes;
            // A worker's bytes are swapped on their way out of its slot: one pass, not two.
            if (c.Held != nullptr && t.PixelBits == 24) {
                SwapRedBlueRow(dst, c.Held + c.At, q.Columns);
                c.At += need.Length;
                continue;
            }
            if (!Take(plan, c, dst, need.Length)) return false;
            OrderTakenPixels(dst, q.Columns, t.PixelBits);
            continue;
        }
        if (!Take(plan, c, scratch.Row, need.Length)) return false;
        DeliverTileRow(plan, t, q, need, scratch.Row, out);
    }
    return true;
}
