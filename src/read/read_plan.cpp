#include "read/read_plan.h"

#include "api/module_state.h"
#include "api/wrap_math.h"
#include "read/reader_state.h"

namespace {

constexpr uint16_t CompressionNone = 1;
constexpr uint16_t CompressionHuffman = 2;
constexpr uint16_t CompressionLzw = 5;
constexpr uint16_t CompressionPackBits = 32773;

// The whole image at the call's reduction; status 4 when its sizes do not
// fit 32 bits, since a wrapped size would let a read write past the buffer.
bool PlanWholeImage(RowPlan& plan, int32_t reduction) {
    const ImageDescription& d = Reader.Description;
    uint32_t bits = 0;
    for (uint8_t b : d.BitsPerSample) bits += b;
    plan.PixelBits = static_cast<uint8_t>(bits);
    plan.SkipLeft = 0;
    plan.SkipRight = 0;
    uint64_t r = static_cast<uint32_t>(reduction);
    if (PlanSizes(plan, (d.ImageWidth - 1ull) / r + 1, (d.ImageLength - 1ull) / r + 1)) return true;
    Fail(StatusUnsupported);
    return false;
}

// RowsPerStrip as the signed count the band arithmetic divides by. Not given
// means one strip holding every row; so does any value past 2^31 - 1.
void ResolveRowsPerStrip() {
    ImageDescription& d = Reader.Description;
    if (d.RowsPerStrip == AllRowsInOneStrip) {
        if (d.StripCount != 1) {
            StatusCode = StatusMalformed;  // replaces a 14 from the buffer check
            return;
        }
        d.RowsPerStrip = d.ImageLength;
    }
    if (d.RowsPerStrip > INT32_MAX) d.RowsPerStrip = d.ImageLength > INT32_MAX ? INT32_MAX : d.ImageLength;
}

int32_t RowsPerStrip() { return static_cast<int32_t>(Reader.Description.RowsPerStrip); }

// Decoding starts afresh at the strip holding row; the rows above it in that
// strip are decoded and dropped while RowPhase counts up to 1.
void StartAtRow(int32_t row) {
    StartAtStrip(static_cast<uint32_t>(WrapDiv(row, RowsPerStrip())));
    Reader.RowPhase = WrapSub(1, WrapMod(row, RowsPerStrip()));
}

void StartProgress(int32_t total) { Reader.Progress = ProgressCounters{total, 0}; }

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
        int32_t rest = plan.OutRows % r.BandRows;
        if (rest == 0) rest = r.BandRows;
        r.NextBandRow = plan.OutRows - rest;
        plan.OutRows = rest;
        plan.RequiredSize = rest * plan.RowStride;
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
        int32_t left = plan.OutRows - r.NextBandRow;
        plan.OutRows = r.BandRows < left ? r.BandRows : left;
    }
    plan.RequiredSize = plan.OutRows * plan.RowStride;
    if (*q.BufferSize < plan.RequiredSize) Fail(StatusBufferTooSmall);
}

void PlanWindow(const ReadRequest& q, RowPlan& plan) {
    ReaderState& r = Reader;
    ReadWindowRecord& w = ReadWindow;
    const ImageDescription& d = r.Description;
    StartProgress(w.LastRow - w.FirstRow + 1);
    if (q.Reduction != 1) return Fail(StatusModeRefused);
    if (w.LastRow >= d.ImageLength) w.LastRow = static_cast<uint16_t>(d.ImageLength - 1);
    if (w.LastColumn >= d.ImageWidth) w.LastColumn = static_cast<uint16_t>(d.ImageWidth - 1);
    // A window starting beyond the image would be empty or inverted.
    if (w.FirstColumn >= d.ImageWidth || w.FirstRow >= d.ImageLength) return Fail(StatusModeRefused);
    r.ColumnPhase = 1;
    ResetStripInput();
    StartAtRow(w.FirstRow);
    if (!PlanSizes(plan, w.LastColumn - w.FirstColumn + 1u, w.LastRow - w.FirstRow + 1u)) {
        return Fail(StatusUnsupported);
    }
    if (*q.BufferSize < plan.RequiredSize) return Fail(StatusBufferTooSmall);
    r.BottomUpBands = 0;
    plan.SkipLeft = w.FirstColumn;
    plan.SkipRight = d.ImageWidth - 1u - w.LastColumn;
}

void ChooseBitSource(RowPlan& plan) {
    switch (Reader.Description.Compression) {
        case CompressionNone:
            plan.BitSource = ReadBits;
            plan.ByteSource = TakeRawBytes;
            plan.SourcePending = &Reader.StripInput.PendingBitCount;
            break;
        case CompressionLzw:
            plan.BitSource = ReadLzwBits;
            plan.ByteSource = TakeLzwBytes;
            plan.SourcePending = &Reader.Lzw.PendingBitCount;
            break;
        case CompressionPackBits:
            plan.BitSource = ReadPackBitsBits;
            plan.ByteSource = TakePackBitsBytes;
            plan.SourcePending = &Reader.PackBits.PendingBitCount;
            break;
        case CompressionHuffman: Fail(StatusUnsupported); break;
        default: Fail(StatusMalformed); break;
    }
}

}  // namespace

void PlanCall(const ReadRequest& q, RowPlan& plan) {
    ReaderState& r = Reader;
    plan.Reduction = q.Reduction;
    plan.Bits = q.Bits;
    if (!PlanWholeImage(plan, q.Reduction)) return;
    if (q.Mode != ModeQuery && *q.BufferSize < 0) Fail(StatusBufferTooSmall);
    ResolveRowsPerStrip();
    if (StatusCode != StatusOk) return;
    switch (q.Mode) {
        case ModeQuery: *q.BufferSize = plan.RequiredSize; break;
        case ModeTopDown: PlanTopDown(q, plan); break;
        case ModeBottomUp: PlanBottomUp(q, plan); break;
        case ModeNextBand: PlanNextBand(q, plan); break;
        default: PlanWindow(q, plan); break;
    }
    if (StatusCode != StatusOk) return;
    ChooseBitSource(plan);
    r.NextBandRow = r.BottomUpBands ? WrapSub(r.NextBandRow, r.BandRows) : WrapAdd(r.NextBandRow, plan.OutRows);
}
