#include "read/row_delivery.h"

#include "core/module_state.h"
#include "core/progress.h"
#include "read/chunk_map.h"
#include "read/read_plan.h"
#include "read/reader_state.h"
#include "read/row_fast_paths.h"
#include "read/row_placement.h"
#include "read/row_source.h"
#include "read/sub_sampling.h"
#include "read/tile_delivery.h"
#include "tiff/tiff_codes.h"

namespace {

// The bookkeeping after the call's k-th stored row; false when the host
// asked to stop.
bool FinishOutputRow(const RowPlan& plan, int64_t& k) {
    StartCursorRow(plan, ++k);
    StepProgress(Reader.Progress, 1);
    return StatusCode == StatusOk;
}

// One decoded row through the bit source, pixel by pixel.
bool DecodeRowGeneral(RowPlan& plan) {
    ReaderState& r = Reader;
    const uint32_t width = plan.Geometry.FileWidth;
    const uint32_t bits = plan.PixelBits;
    const bool storeRow = r.RowPhase == 1;
    for (uint32_t c = 1; c <= width; c++) {
        uint32_t v = plan.BitSource(bits);
        if (StatusCode != StatusOk) return false;
        if (c <= plan.SkipLeft || width - c < plan.SkipRight) continue;
        if (storeRow && r.ColumnPhase == 1) PutPixel(bits, v);
        r.ColumnPhase = Advance(r.ColumnPhase, plan.Reduction);
    }
    const uint32_t fileTail = plan.Geometry.FileTailBits;
    if (fileTail != 0) {
        plan.BitSource(8 - fileTail);
        if (StatusCode != StatusOk) return false;
    }
    return true;
}

void DeliverGeneral(RowPlan& plan) {
    ReaderState& r = Reader;
    int64_t stored = 0;
    StartCursorRow(plan, stored);
    while (plan.OutRows > 0) {
        SkipDroppedRows(plan);
        bool storeRow = r.RowPhase == 1;
        // r rows hold a multiple of r pixels, so a stored row always begins at
        // column phase 1, also after rows that SkipDroppedRows passed over.
        if (storeRow) r.ColumnPhase = 1;
        BeginFileRow();
        if (StatusCode != StatusOk) return;
        NoteRowStart();
        if (TryFastRow(plan, storeRow)) {
            if (StatusCode != StatusOk) return;
        } else {
            if (!DecodeRowGeneral(plan)) return;
            if (storeRow) PadAtCursor(plan);
        }
        r.DecodeRow++;
        if (r.StripInput.RowsLeft == 0) FinishStripRows();
        if (StatusCode != StatusOk) return;
        if (storeRow) {
            if (!FinishOutputRow(plan, stored)) return;
            plan.OutRows--;
        }
        r.RowPhase = Advance(r.RowPhase, plan.Reduction);
    }
}

// Uncompressed RGB: pixels come three bytes at a time straight out of
// StripBuffer. Only the last piece of a strip may end inside a pixel, so
// such a piece ends the strip's bytes (6, or 2 where the file ended).
bool TakeDirectPixels(uint32_t count, uint8_t* out, const RowPlan& plan) {
    ReaderState& r = Reader;
    StripInputRecord& in = r.StripInput;
    while (count > 0) {
        // Pixels passed over that the file layer holds need no copy.
        if (out == nullptr) {
            const uint32_t most = count < (1u << 28) ? count : (1u << 28);
            if (uint32_t passed = PassHeldBytes(3 * most, 3) / 3) {
                count -= passed;
                continue;
            }
        }
        while (StatusCode == StatusOk && in.BufferRemaining == 0) RefillStripBuffer();
        if (StatusCode != StatusOk) return false;  // a load that failed says why
        if (in.BufferRemaining < 3) {
            Fail(in.FileEnded ? StatusShortTransfer : StatusDataExhausted);
            return false;
        }
        uint32_t run = in.BufferRemaining / 3;
        if (run > count) run = count;
        const uint8_t* src = r.StripBuffer + (StripBufferSize - in.BufferRemaining);
        in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - 3 * run);
        count -= run;
        if (out == nullptr) continue;
        if (plan.Reduction == 1) {
            // Every pixel is kept and the column counter stays at 1.
            PlacePixelRun(PixelRun{src, 0, 1, run, out, 0, 24});
            out += 3 * run;
            r.OutCursor = out;
            continue;
        }
        const uint32_t first = FirstKeptPixel(r.ColumnPhase, plan.Reduction);
        const uint32_t kept = KeptPixels(first, run, static_cast<uint32_t>(plan.Reduction));
        PlacePixelRun(PixelRun{src, first, static_cast<uint32_t>(plan.Reduction), kept, out, 0, 24});
        out += 3 * kept;
        r.ColumnPhase = AdvanceBy(r.ColumnPhase, run, plan.Reduction);
        r.OutCursor = out;
    }
    return true;
}

void DeliverDirect(RowPlan& plan) {
    ReaderState& r = Reader;
    int64_t stored = 0;
    const uint32_t inside = plan.Geometry.Inside;
    StartCursorRow(plan, stored);
    while (plan.OutRows > 0) {
        SkipDroppedRows(plan);
        bool storeRow = r.RowPhase == 1;
        if (storeRow) r.ColumnPhase = 1;  // as in DeliverGeneral
        BeginFileRow();
        if (StatusCode != StatusOk) return;
        if (!TakeDirectPixels(plan.SkipLeft, nullptr, plan)) return;
        if (storeRow) {
            if (!TakeDirectPixels(inside, r.OutCursor, plan)) return;
        } else {
            // Dropped rows still advance the column counter.
            r.ColumnPhase = AdvanceBy(r.ColumnPhase, inside, plan.Reduction);
            if (!TakeDirectPixels(inside, nullptr, plan)) return;
        }
        if (!TakeDirectPixels(plan.SkipRight, nullptr, plan)) return;
        r.DecodeRow++;
        if (storeRow) {
            PadAtCursor(plan);
            if (!FinishOutputRow(plan, stored)) return;
            plan.OutRows--;
        }
        r.RowPhase = Advance(r.RowPhase, plan.Reduction);
    }
}

}  // namespace

void DeliverRows(RowPlan& plan) {
    if (ImageIsTiled()) return DeliverTileRows(plan);
    DeliverRowRuns(plan);
    if (StatusCode != StatusOk || plan.OutRows == 0) return;
    // Uncompressed RGB is taken straight from the strip buffer; with the
    // whole-byte paths off it goes pixel by pixel too, for the tests that
    // hold it against that.
    if (plan.PixelBits == 24 && Reader.Description.Compression == CompressionNone && !Reader.Samples.Active &&
        !WholeByteRowsDisabled) {
        DeliverDirect(plan);
    } else {
        DeliverGeneral(plan);
    }
}
