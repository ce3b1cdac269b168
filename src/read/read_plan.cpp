#include "read/read_plan.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/reader_state.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {


// The whole image at the call's reduction; false when one of its rows alone
// is more than any buffer can take.
bool PlanWholeImage(RowPlan& plan, int32_t reduction) {
    const ImageDescription& d = Reader.Description;
    uint32_t bits = 0;
    for (uint8_t b : d.BitsPerSample) bits += b;
    plan.PixelBits = static_cast<uint8_t>(bits);
    plan.SkipLeft = 0;
    plan.SkipRight = 0;
    uint32_t r = static_cast<uint32_t>(reduction);
    return PlanSizes(plan, (d.ImageWidth - 1) / r + 1, (d.ImageLength - 1) / r + 1);
}

// Not given means one strip holding every row; so does any value past the
// image's length, which is then taken as that length.
void ResolveRowsPerStrip() {
    ImageDescription& d = Reader.Description;
    if (d.RowsPerStrip == AllRowsInOneStrip) {
        if (d.StripCount != 1) {
            Overrule(Outranks::MissingRowsPerStrip, StatusMalformed);
            return;
        }
        d.RowsPerStrip = d.ImageLength;
    }
    if (d.RowsPerStrip > d.ImageLength) d.RowsPerStrip = d.ImageLength;
}

int64_t RowsPerStrip() { return Reader.Description.RowsPerStrip; }

// An uncompressed row inside a strip is found by its offset: the strip is
// opened there, so a band that starts deep in one large strip costs nothing
// for the rows above it. False (nothing changed) when the strip does not hold
// that many rows or the offset passes 32 bits; those rows are then read and
// dropped as for compressed strips.
bool OpenStripAtRow(uint32_t strip, int64_t rowsAbove) {
    const ImageDescription& d = Reader.Description;
    uint64_t rowBits = 0;
    for (uint8_t b : d.BitsPerSample) rowBits += b;
    uint64_t skip = static_cast<uint64_t>(rowsAbove) * FileRowBytes(rowBits, d.ImageWidth);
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
    Reader.DecodeRow = row;
    if (above > 0 && OpenStripAtRow(strip, above)) return;
    if (above > 0 && StartAtCheckpoint(row)) return;
    StartAtStrip(strip);
    Reader.DecodeRow = row - above;
    Reader.RowPhase = 1 - above;
}

void StartAtRow(int64_t row) {
    StartAtStripRow(static_cast<uint32_t>(row / RowsPerStrip()), row % RowsPerStrip(), row);
}

void StartProgress(int64_t total) { Reader.Progress = ProgressCounters{total, 0}; }

// The first call of a band read: fewer rows fit the buffer than the image has.
bool OpenBandRead(const ReadRequest& q, RowPlan& plan) {
    if (q.Reduction != 1) {
        Fail(StatusModeRefused);
        return false;
    }
    Reader.ReadInProgress = 1;
    Reader.BandRows = *q.BufferSize / plan.RowStride;
    if (Reader.BandRows < 1) {
        Fail(StatusBufferTooSmall);
        return false;
    }
    return true;
}

void PlanTopDown(const ReadRequest& q, RowPlan& plan) {
    ReaderState& r = Reader;
    StartProgress(plan.OutRows);
    ResetStripInput();
    if (*q.BufferSize < plan.RequiredSize) {
        if (!OpenBandRead(q, plan)) return;
        plan.OutRows = r.BandRows;
        plan.RequiredSize = r.BandRows * plan.RowStride;
    }
    r.NextBandRow = 0;
    r.DecodeRow = 0;
    r.ColumnPhase = 1;
    r.RowPhase = 1;
    r.BottomUpBands = 0;
}

void PlanBottomUp(const ReadRequest& q, RowPlan& plan) {
    ReaderState& r = Reader;
    StartProgress(plan.OutRows);
    ResetStripInput();
    r.NextBandRow = 0;
    if (*q.BufferSize < plan.RequiredSize) {
        if (!OpenBandRead(q, plan)) return;
        // Bands of whole strips, so that every band but the first starts a strip.
        if (RowsPerStrip() < r.BandRows) r.BandRows -= r.BandRows % RowsPerStrip();
        int64_t rest = plan.OutRows % r.BandRows;
        if (rest == 0) rest = r.BandRows;
        r.NextBandRow = plan.OutRows - rest;
        plan.OutRows = rest;
        plan.RequiredSize = rest * plan.RowStride;
        PlanCheckpoints(r.NextBandRow, r.BandRows);
        if (StatusCode != StatusOk) return;
    }
    r.ColumnPhase = 1;
    StartAtRow(r.NextBandRow);
    r.BottomUpBands = 1;
}

void PlanNextBand(const ReadRequest& q, RowPlan& plan) {
    ReaderState& r = Reader;
    r.ColumnPhase = 1;
    if (q.Reduction != 1) return Fail(StatusModeRefused);
    if (r.BottomUpBands) {
        ResetStripInput();
        StartAtRow(r.NextBandRow);
        plan.OutRows = r.BandRows;
    } else {
        r.RowPhase = 1;
        int64_t left = plan.OutRows - r.NextBandRow;
        plan.OutRows = r.BandRows < left ? r.BandRows : left;
    }
    plan.RequiredSize = plan.OutRows * plan.RowStride;
    if (*q.BufferSize < plan.RequiredSize) Fail(StatusBufferTooSmall);
}

// The window as the host set it, clipped to this image in a copy of its own,
// so that a later read of another image gets the window asked for.
void PlanWindow(const ReadRequest& q, RowPlan& plan) {
    ReaderState& r = Reader;
    ReadWindowRecord w = ReadWindow;
    const ImageDescription& d = r.Description;
    StartProgress(static_cast<int64_t>(w.LastRow) - w.FirstRow + 1);
    if (q.Reduction != 1) return Fail(StatusModeRefused);
    if (w.LastRow >= d.ImageLength) w.LastRow = d.ImageLength - 1;
    if (w.LastColumn >= d.ImageWidth) w.LastColumn = d.ImageWidth - 1;
    // A window starting beyond the image is empty after clipping.
    if (w.FirstColumn >= d.ImageWidth || w.FirstRow >= d.ImageLength) return Fail(StatusModeRefused);
    r.ColumnPhase = 1;
    ResetStripInput();
    StartAtRow(w.FirstRow);
    uint32_t width = w.LastColumn - w.FirstColumn + 1;
    if (!PlanSizes(plan, width, static_cast<int64_t>(w.LastRow) - w.FirstRow + 1) || width > LargestDelivery) {
        return Fail(StatusUnsupported);
    }
    if (*q.BufferSize < plan.RequiredSize) return Fail(StatusBufferTooSmall);
    r.BottomUpBands = 0;
    plan.SkipLeft = w.FirstColumn;
    plan.SkipRight = d.ImageWidth - 1u - w.LastColumn;
}

// Mode 0: the whole image's size. One whose bitmap passes what one buffer
// can hold is told apart from one that fits (status 20, *BufferSize the
// bytes of one row: the least a band read takes).
void PlanQuery(const ReadRequest& q, const RowPlan& plan) {
    if (plan.OutRows > LargestDelivery) return Fail(StatusUnsupported);  // biHeight cannot say it
    if (plan.RequiredSize > LargestDelivery) {
        *q.BufferSize = static_cast<int32_t>(plan.RowStride);
        return Fail(StatusImageTooLarge);
    }
    *q.BufferSize = static_cast<int32_t>(plan.RequiredSize);
}

// A compression the reader does not know is status 5; one it knows but does
// not deliver has a status of its own.
void ChooseBitSource(RowPlan& plan) {
    const DecoderRow* decoder = Reader.Decoder;
    if (decoder == nullptr) return Fail(StatusMalformed);
    if (decoder->Refused != StatusOk) return Fail(decoder->Refused);
    plan.BitSource = decoder->Bits;
    plan.ByteSource = decoder->Bytes;
    plan.SourcePending = decoder->Pending;
}

}  // namespace

void PlanCall(const ReadRequest& q, RowPlan& plan) {
    ReaderState& r = Reader;
    // Chosen before any strip is opened: the strip input tells it of each.
    r.Decoder = FindDecoder(r.Description.Compression);
    plan.Reduction = q.Reduction;
    plan.Bits = q.Bits;
    // Only what this call delivers must fit: a window may lie in an image
    // whose rows no buffer can take. biWidth is a signed 32-bit number.
    bool rowsFit = PlanWholeImage(plan, q.Reduction) && plan.OutWidth <= LargestDelivery;
    if (!rowsFit && q.Mode != ModeWindow) return Fail(StatusUnsupported);
    if (q.Mode != ModeQuery && *q.BufferSize < 0) Fail(StatusBufferTooSmall);
    ResolveRowsPerStrip();
    if (StatusCode != StatusOk) return;
    switch (q.Mode) {
        case ModeQuery: PlanQuery(q, plan); break;
        case ModeTopDown: PlanTopDown(q, plan); break;
        case ModeBottomUp: PlanBottomUp(q, plan); break;
        case ModeNextBand: PlanNextBand(q, plan); break;
        default: PlanWindow(q, plan); break;
    }
    if (StatusCode != StatusOk) return;
    PlanGeometry(plan, r.Description.ImageWidth);
    ChooseBitSource(plan);
    r.NextBandRow = r.BottomUpBands ? r.NextBandRow - r.BandRows : r.NextBandRow + plan.OutRows;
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
    const uint32_t strip = row / static_cast<uint32_t>(RowsPerStrip());
    if (strip >= d.StripCount) return FileSpan{UINT64_MAX, UINT64_MAX};
    const uint64_t start = d.StripOffsets[strip];
    const uint64_t end = start + d.StripByteCounts[strip];
    if (d.Compression != CompressionNone) return FileSpan{start, end};
    uint64_t at = start + static_cast<uint64_t>(row % static_cast<uint32_t>(RowsPerStrip())) * rowBytes;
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
    const FileSpan first = SpanOfRow(row, plan.Geometry.FileRowBytes);
    uint64_t end = first.End;
    for (uint32_t i = 0; reduction < length && row < length - reduction; i++) {
        if (i == HintRows) return 0;
        row += reduction;
        FileSpan next = SpanOfRow(row, plan.Geometry.FileRowBytes);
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
    if (inStrip && (d.Compression != CompressionNone || gap * plan.Geometry.FileRowBytes < SeekWorthBytes)) return;
    const uint32_t row = static_cast<uint32_t>(r.DecodeRow) + gap;
    const uint32_t rowsPerStrip = static_cast<uint32_t>(RowsPerStrip());
    StartAtStripRow(row / rowsPerStrip, row % rowsPerStrip, row);
    // The strip is opened now, not as its first row begins, so that the file
    // layer learns after the seek how much of what follows is read, when its
    // next fetch starts there.
    if (r.StripInput.RowsLeft == 0) OpenNextStrip();
    if (StatusCode == StatusOk && FileHeldBytes(r.InputFile) == 0) FileExpectEnd(r.InputFile, ReadEndFrom(plan, row));
}
