#include "read/read_plan.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "read/chunk_map.h"
#include "read/plane_streams.h"
#include "read/row_source.h"
#include "read/reader_state.h"
#include "read/sample_stage.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {


// The whole image at the call's reduction; false when one of its rows alone
// is more than any buffer can take.
bool PlanWholeImage(RowPlan& plan, int32_t reduction) {
    const ImageDescription& d = Reader.Description;
    plan.PixelBits = d.DeliveredBits;
    plan.SkipLeft = 0;
    plan.SkipRight = 0;
    uint32_t r = static_cast<uint32_t>(reduction);
    return PlanSizes(plan, (d.ImageWidth - 1) / r + 1, (d.ImageLength - 1) / r + 1);
}

// Not given means one strip holding every row; so does any value past the
// image's length, which is then taken as that length.
void ResolveRowsPerStrip() {
    ImageDescription& d = Reader.Description;
    if (ImageIsTiled()) return PlanPlanes(d);
    // Separate planes have a strip each when all rows are in one.
    const uint32_t planes = d.PlanarConfiguration == 2 ? d.SamplesPerPixel : 1;
    if (d.RowsPerStrip == AllRowsInOneStrip) {
        if (d.StripCount != planes) {
            Overrule(Outranks::MissingRowsPerStrip, StatusMalformed);
            return;
        }
        d.RowsPerStrip = d.ImageLength;
    }
    if (d.RowsPerStrip > d.ImageLength) d.RowsPerStrip = d.ImageLength;
    PlanPlanes(d);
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
    StartPlanesAtStrip(0);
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
    StartPlanesAtStrip(0);
    r.NextBandRow = 0;
    if (*q.BufferSize < plan.RequiredSize) {
        if (!OpenBandRead(q, plan)) return;
        // Bands of whole strips, so that every band but the first starts a strip.
        if (RowsPerChunk() < r.BandRows) r.BandRows -= r.BandRows % RowsPerChunk();
        int64_t rest = plan.OutRows % r.BandRows;
        if (rest == 0) rest = r.BandRows;
        r.NextBandRow = plan.OutRows - rest;
        plan.OutRows = rest;
        plan.RequiredSize = rest * plan.RowStride;
        // Tiles need no notes: every band starts at its own row of tiles,
        // or takes it from the tile-row cache.
        if (!ImageIsTiled()) PlanCheckpoints(r.NextBandRow, r.BandRows);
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
        StartPlanesAtStrip(0);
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
    if (q.Reduction != 1) return Fail(StatusModeRefused);
    if (w.LastRow >= d.ImageLength) w.LastRow = d.ImageLength - 1;
    if (w.LastColumn >= d.ImageWidth) w.LastColumn = d.ImageWidth - 1;
    // A window starting beyond the image is empty after clipping.
    if (w.FirstColumn >= d.ImageWidth || w.FirstRow >= d.ImageLength) return Fail(StatusModeRefused);
    // Progress counts the rows the clipped window delivers.
    StartProgress(static_cast<int64_t>(w.LastRow) - w.FirstRow + 1);
    // Differences whose base column is not delivered cannot be undone by
    // the host: refused as a reduction of such an image is.
    if (w.FirstColumn > 0 && d.Predictor == PredictorHorizontal) return Fail(StatusPredictorReduced);
    r.ColumnPhase = 1;
    StartPlanesAtStrip(0);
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

// A compression the reader does not deliver fails with its row's status.
void ChooseBitSource(RowPlan& plan) {
    const DecoderRow* decoder = Reader.Decoder;
    if (decoder->Refused != StatusOk) return Fail(decoder->Refused);
    plan.BitSource = decoder->Bits;
    plan.ByteSource = decoder->Bytes;
    plan.SourcePending = decoder->Pending;
    SampleStageRecord& s = Reader.Samples;
    if (!s.Active) return;
    StartSampleStage(s, decoder->Bytes, Reader.Description.Compression == CompressionNone);
    plan.BitSource = ReadStagedBits;
    plan.ByteSource = TakeStagedBytes;
    plan.SourcePending = &s.PendingBitCount;
    plan.Geometry.StoredRowBytes = StoredRowBytes(Reader.Description);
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
