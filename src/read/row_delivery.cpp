#include "read/row_delivery.h"

#include <cstring>

#include "core/module_state.h"
#include "core/progress.h"
#include "pixels/red_blue_swap.h"
#include "read/read_plan.h"
#include "read/reader_state.h"
#include "read/row_fast_paths.h"
#include "read/row_source.h"
#include "read/sub_sampling.h"
#include "tiff/tiff_codes.h"

void PutBits(uint32_t n, uint32_t value) {
    ReaderState& r = Reader;
    if (r.OutBitsFree == 0) {
        r.OutBitsFree = 8;
        r.OutCursor++;
    }
    uint32_t w = value << (32 - n);
    if (r.OutBitsFree != 8) {
        *r.OutCursor = static_cast<uint8_t>(*r.OutCursor | ((w >> 24) >> (8 - r.OutBitsFree)));
        if (n > r.OutBitsFree) {
            w <<= r.OutBitsFree;
            n -= r.OutBitsFree;
            r.OutBitsFree = 8;
            r.OutCursor++;
        } else {
            r.OutBitsFree = static_cast<uint8_t>(r.OutBitsFree - n);
            n = 0;
        }
    }
    while (n > 0) {
        *r.OutCursor = static_cast<uint8_t>(w >> 24);
        if (n > 8) {
            n -= 8;
            w <<= 8;
            r.OutCursor++;
        } else {
            r.OutBitsFree = static_cast<uint8_t>(8 - n);
            n = 0;
        }
    }
}

namespace {

// The output cursor for the row at offset; rows are only ever stored at
// offsets from RequiredSize - RowStride down to 0.
void StartOutputRow(const RowPlan& plan, int64_t offset) {
    Reader.OutCursor = offset >= 0 ? plan.Bits + offset : plan.Bits;
    Reader.OutBitsFree = 8;
}

// The bookkeeping after a stored row; false when the host asked to stop.
bool FinishOutputRow(const RowPlan& plan, int64_t& offset) {
    offset -= plan.RowStride;
    StartOutputRow(plan, offset);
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
        if (storeRow && r.ColumnPhase == 1) {
            if (bits == 24) {
                r.OutCursor[0] = static_cast<uint8_t>(v);
                r.OutCursor[1] = static_cast<uint8_t>(v >> 8);
                r.OutCursor[2] = static_cast<uint8_t>(v >> 16);
                r.OutCursor += 3;
            } else {
                PutBits(bits, v);
            }
        }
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
    int64_t offset = plan.RequiredSize - plan.RowStride;
    const uint32_t outTail = plan.Geometry.OutTailBits;
    StartOutputRow(plan, offset);
    while (plan.OutRows > 0) {
        SkipDroppedRows(plan);
        bool stored = r.RowPhase == 1;
        // r rows hold a multiple of r pixels, so a stored row always begins at
        // column phase 1, also after rows that SkipDroppedRows passed over.
        if (stored) r.ColumnPhase = 1;
        BeginFileRow();
        if (StatusCode != StatusOk) return;
        NoteRowStart();
        if (TryFastRow(plan, stored)) {
            if (StatusCode != StatusOk) return;
        } else {
            if (!DecodeRowGeneral(plan)) return;
            if (stored && outTail != 0) PutBits(32 - outTail, 0);
        }
        r.DecodeRow++;
        if (r.StripInput.RowsLeft == 0) FinishStripRows();
        if (StatusCode != StatusOk) return;
        if (stored) {
            if (!FinishOutputRow(plan, offset)) return;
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
            // Every pixel is stored and the column counter stays at 1.
            SwapRedBlueRow(out, src, run);
            out += 3 * run;
            r.OutCursor = out;
            continue;
        }
        // Every reduction-th pixel, from the one where the counter reaches 1;
        // counted first, so that the loop tests one counter and takes four at
        // a time.
        const uint32_t reduction = static_cast<uint32_t>(plan.Reduction);
        const uint32_t i = (reduction + 1 - static_cast<uint32_t>(r.ColumnPhase)) % reduction;
        const uint32_t n = i < run ? (run - i - 1) / reduction + 1 : 0;
        const uint32_t step = 3 * reduction;
        const uint8_t* p = src + 3 * i;
        uint32_t j = 0;
        for (; j + 4 <= n; j += 4, p += 4 * step, out += 12) {
            for (uint32_t k = 0; k < 4; k++) {
                out[3 * k] = p[k * step + 2];
                out[3 * k + 1] = p[k * step + 1];
                out[3 * k + 2] = p[k * step];
            }
        }
        for (; j < n; j++, p += step, out += 3) {
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
        r.ColumnPhase = AdvanceBy(r.ColumnPhase, run, plan.Reduction);
        r.OutCursor = out;
    }
    return true;
}

void DeliverDirect(RowPlan& plan) {
    ReaderState& r = Reader;
    int64_t offset = plan.RequiredSize - plan.RowStride;
    const uint32_t outTail = plan.Geometry.OutTailBits;
    const uint32_t inside = plan.Geometry.Inside;
    StartOutputRow(plan, offset);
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
            if (outTail != 0) std::memset(r.OutCursor, 0, (32 - outTail) / 8);
            if (!FinishOutputRow(plan, offset)) return;
            plan.OutRows--;
        }
        r.RowPhase = Advance(r.RowPhase, plan.Reduction);
    }
}

}  // namespace

void DeliverRows(RowPlan& plan) {
    DeliverRowRuns(plan);
    if (StatusCode != StatusOk || plan.OutRows == 0) return;
    if (plan.PixelBits == 24 && Reader.Description.Compression == CompressionNone) {
        DeliverDirect(plan);
    } else {
        DeliverGeneral(plan);
    }
}
