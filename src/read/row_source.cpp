#include "read/row_source.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/band_checkpoints.h"
#include "read/chunk_map.h"
#include "read/plane_streams.h"
#include "read/reader_state.h"
#include "read/sample_stage.h"
#include "read/strip_input.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {

// An uncompressed row inside a strip is found by its offset: the strip is
// opened there, so a band that starts deep in one large strip costs nothing
// for the rows above it. False (nothing changed) when the strip does not hold
// that many rows or the offset passes 32 bits; those rows are then read and
// dropped as for compressed strips.
bool OpenStripAtRow(uint32_t strip, int64_t rowsAbove) {
    const ImageDescription& d = Reader.Description;
    uint64_t skip = static_cast<uint64_t>(rowsAbove) * StoredRowBytes(d);
    // Written so that an 8-byte offset near 2^64 cannot wrap past the test.
    if (d.Compression != CompressionNone || strip >= d.StripCount || skip > d.StripByteCounts[strip] ||
        skip > UINT32_MAX || d.StripOffsets[strip] > UINT32_MAX - skip) {
        return false;
    }
    OpenStripAt(strip, static_cast<uint32_t>(skip), static_cast<uint32_t>(rowsAbove));
    Reader.RowPhase = 1;
    return true;
}

// Decoding starts afresh at strip `strip`, where row (above rows into it)
// lies; the rows above it in that strip are skipped by offset
// (uncompressed), started from a decoder note (bottom-up bands), or decoded
// and dropped while RowPhase counts up to 1.
void StartAtStripRow(uint32_t strip, int64_t above, int64_t row) {
    // Separate planes start side by side: uncompressed at the row's offset in
    // each plane's strip, else at the strip's first row with the rows above
    // decoded and dropped.
    if (Reader.PlaneCount > 1) {
        const uint64_t skip = static_cast<uint64_t>(above) * StoredRowBytes(Reader.Description);
        if (above > 0 && Reader.Description.Compression == CompressionNone &&
            OpenPlanesAtRow(strip, static_cast<uint32_t>(above), skip)) {
            Reader.DecodeRow = row;
            Reader.RowPhase = 1;
            return;
        }
        StartPlanesAtStrip(strip);
        Reader.DecodeRow = row - above;
        Reader.RowPhase = 1 - above;
        return;
    }
    Reader.DecodeRow = row;
    if (above > 0 && OpenStripAtRow(strip, above)) return;
    if (above > 0 && StartAtCheckpoint(row)) return;
    StartAtStrip(strip);
    Reader.DecodeRow = row - above;
    Reader.RowPhase = 1 - above;
}

}  // namespace

void StartAtRow(int64_t row) {
    // Tiles are opened as their rows are delivered (read/tile_delivery.h).
    if (ImageIsTiled()) {
        Reader.DecodeRow = row;
        Reader.RowPhase = 1;
        return;
    }
    const ChunkPlace at = ChunkOfRow(static_cast<uint32_t>(row));
    StartAtStripRow(at.Chunk, at.RowInChunk, row);
}


namespace {

// Dropped bytes worth a seek rather than reading through them.
constexpr uint64_t SeekWorthBytes = 2 * StripBufferSize;
// How far ahead a fetch hint looks: kept rows, and bytes (no read-ahead
// fetch is larger).
constexpr uint32_t HintRows = 16;
constexpr uint64_t HintBytes = 32768;

struct FileSpan {
    uint64_t Start;
    uint64_t End;
};

// The bytes file row `row` is read from: its own (uncompressed), or its
// whole strip's, as a compressed row needs the strip decoded from its start.
FileSpan SpanOfRow(uint32_t row, uint64_t rowBytes) {
    const ImageDescription& d = Reader.Description;
    const ChunkPlace place = ChunkOfRow(row);
    if (place.Chunk >= ChunkCount()) return FileSpan{UINT64_MAX, UINT64_MAX};
    const uint64_t start = ChunkOffset(place.Chunk);
    const uint64_t end = start + ChunkByteCount(place.Chunk);
    if (d.Compression != CompressionNone) return FileSpan{start, end};
    uint64_t at = start + static_cast<uint64_t>(place.RowInChunk) * rowBytes;
    if (at > end) at = end;
    return FileSpan{at, at + rowBytes < end ? at + rowBytes : end};
}

// Where the bytes that a reduced read takes from stored row `row` on end,
// before it next seeks past dropped bytes: through the stored rows that
// follow with less than SeekWorthBytes between them. 0 (no end) when those
// reach past HintRows rows or HintBytes: a whole block is fetched then, as the
// read goes on through the block's end.
uint32_t ReadEndFrom(const RowPlan& plan, uint32_t row) {
    const uint32_t length = Reader.Description.ImageLength;
    const uint32_t reduction = static_cast<uint32_t>(plan.Reduction);
    const FileSpan first = SpanOfRow(row, plan.Geometry.StoredRowBytes);
    uint64_t end = first.End;
    for (uint32_t i = 0; reduction < length && row < length - reduction; i++) {
        if (i == HintRows) return 0;
        row += reduction;
        FileSpan next = SpanOfRow(row, plan.Geometry.StoredRowBytes);
        if (next.Start >= first.Start && next.End <= end) continue;  // read already: the same strip
        if (next.Start < end || next.Start - end >= SeekWorthBytes) break;
        end = next.End;
        if (end - first.Start >= HintBytes) return 0;
    }
    return end < UINT32_MAX ? static_cast<uint32_t>(end) : UINT32_MAX;
}

}  // namespace

// Rows are counted in 32 bits here (an image has fewer than 2^32 of them),
// so that a 32-bit build divides without a library call.
void SkipDroppedRows(const RowPlan& plan) {
    ReaderState& r = Reader;
    if (r.RowPhase <= 1) return;
    const ImageDescription& d = r.Description;
    const uint32_t gap = static_cast<uint32_t>(plan.Reduction - r.RowPhase + 1);  // to the next stored row
    const bool inStrip = gap < r.StripInput.RowsLeft;
    // Inside the strip only uncompressed rows can be passed over, by offset,
    // and only a run long enough to be worth a seek.
    if (inStrip && (d.Compression != CompressionNone || gap * plan.Geometry.StoredRowBytes < SeekWorthBytes)) return;
    const uint32_t row = static_cast<uint32_t>(r.DecodeRow) + gap;
    const ChunkPlace at = ChunkOfRow(row);
    StartAtStripRow(at.Chunk, at.RowInChunk, row);
    if (r.PlaneCount > 1) return;  // each plane's strip opens with its row
    // The strip is opened now, not as its first row begins, so that the file
    // layer learns after the seek how much of what follows is read, when its
    // next fetch starts there.
    if (r.StripInput.RowsLeft == 0) OpenNextStrip();
    if (StatusCode == StatusOk && FileHeldBytes(r.InputFile) == 0) FileExpectEnd(r.InputFile, ReadEndFrom(plan, row));
}
