#include "read/row_fast_paths.h"

#include <cstring>

#include "core/module_state.h"
#include "core/progress.h"
#include "read/reader_state.h"
#include "read/row_placement.h"
#include "read/sub_sampling.h"
#include "tiff/tiff_codes.h"

namespace {

// Rows are processed through a small buffer in pieces that hold whole
// pixels of every depth (3,072 is a multiple of 3 and 4 bytes).
constexpr uint32_t PieceBytes = 3072;

// Takes n bytes (possibly more than 32 bits can count) through the source.
bool TakeBytes(const RowPlan& plan, uint8_t* dst, uint64_t n) {
    while (n > 0) {
        uint32_t step = n > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(n);
        if (!plan.ByteSource(dst, step)) return false;
        if (dst != nullptr) dst += step;
        n -= step;
    }
    return true;
}

// The whole row straight into the output row.
void StoreFullRow(const RowPlan& plan) {
    const RowGeometry& g = plan.Geometry;
    uint8_t* out = Reader.OutCursor;
    if (!TakeBytes(plan, out, g.FileRowBytes)) return;
    SettleTakenRow(plan, out, g.FileWidth);
}

// A window that starts on a byte boundary, at reduction 1: the bytes before
// it are passed over, its own go straight into the output row.
void StoreWindowRow(RowPlan& plan) {
    const uint32_t bits = plan.PixelBits;
    const uint64_t rowBytes = plan.Geometry.FileRowBytes;
    const uint32_t inside = plan.Geometry.Inside;
    const uint64_t first = static_cast<uint64_t>(plan.SkipLeft) * bits / 8;
    const uint64_t last = first + (static_cast<uint64_t>(inside) * bits + 7) / 8;  // one past the window's last byte
    uint8_t* out = Reader.OutCursor;
    if (!TakeBytes(plan, nullptr, first) || !TakeBytes(plan, out, last - first) ||
        !TakeBytes(plan, nullptr, rowBytes - last)) {
        return;
    }
    SettleTakenRow(plan, out, inside);
}

// Every reduction-th pixel of the window, picked from pieces of the row; a
// piece that holds no kept pixel is passed over uncopied.
void StoreSampledRow(RowPlan& plan) {
    ReaderState& r = Reader;
    const uint32_t bits = plan.PixelBits;
    const uint64_t rowBytes = plan.Geometry.FileRowBytes;
    const uint32_t reduction = static_cast<uint32_t>(plan.Reduction);
    uint8_t* out = r.OutCursor;
    std::memset(out, 0, static_cast<uint32_t>(plan.RowStride));
    const uint32_t first = FirstKeptPixel(r.ColumnPhase, plan.Reduction);
    uint32_t left = KeptPixels(first, plan.Geometry.Inside, reduction);
    uint64_t next = static_cast<uint64_t>(plan.SkipLeft) + first;  // the next kept pixel of the row
    uint32_t at = 0;  // its place in the output row
    // Pieces hold whole pixels of every depth: the piece at byte `start`
    // begins with pixel pieceFirst.
    const uint32_t piecePixels = PieceBytes * 8 / bits;
    uint8_t piece[PieceBytes];
    for (uint64_t start = 0, pieceFirst = 0; start < rowBytes; start += PieceBytes, pieceFirst += piecePixels) {
        const uint32_t len = rowBytes - start < PieceBytes ? static_cast<uint32_t>(rowBytes - start) : PieceBytes;
        const bool needed = left > 0 && next * bits / 8 < start + len;
        if (!TakeBytes(plan, needed ? piece : nullptr, len)) return;
        if (!needed) continue;
        const uint32_t from = static_cast<uint32_t>(next - pieceFirst);
        // Pixel places past the row's end in its last piece hold no kept
        // pixel, so `left` alone bounds the pick there.
        uint32_t n = KeptPixels(from, piecePixels, reduction);
        if (n > left) n = left;
        PlacePixelRun(PixelRun{piece, from, reduction, n, out, at, bits});
        at += n;
        left -= n;
        next += static_cast<uint64_t>(n) * reduction;
    }
}

}  // namespace

namespace {

// Rows a run reads at most: those that still need a pass after the read
// (red and blue swapped, bits reversed) in runs that stay in the cache for
// it, the others in larger ones.
constexpr uint32_t PassRunBytes = 256 * 1024;
constexpr uint32_t PlainRunBytes = 4 * 1024 * 1024;

uint32_t RowsPerRun(const RowPlan& plan, uint32_t rowBytes) {
    // A host that stops the read after a row gets no row below it: with a
    // callback each row is read alone.
    if (StoredProgress != nullptr) return 1;
    bool pass = plan.PixelBits == 24 || Reader.Description.FillOrder == 2;
    uint32_t rows = (pass ? PassRunBytes : PlainRunBytes) / rowBytes;
    return rows > 0 ? rows : 1;
}

// Progress for n rows, one step each as the host sees it: a run has one row
// whenever there is a host to call.
void StepRows(uint32_t n) {
    while (n > 0) {
        uint16_t step = n < 0xFFFFu ? static_cast<uint16_t>(n) : static_cast<uint16_t>(0xFFFFu);
        StepProgress(Reader.Progress, step);
        n -= step;
    }
}

}  // namespace

void DeliverRowRuns(RowPlan& plan) {
    ReaderState& r = Reader;
    const RowGeometry& g = plan.Geometry;
    if (WholeByteRowsDisabled || RowRunsDisabled || r.Description.Compression != CompressionNone || r.Samples.Active ||
        plan.Reduction != 1 ||
        plan.SkipLeft != 0 || plan.SkipRight != 0 || r.RowPhase != 1 || g.FileRowBytes > UINT32_MAX) {
        return;
    }
    const uint32_t rowBytes = static_cast<uint32_t>(g.FileRowBytes);
    const uintptr_t stride = static_cast<uintptr_t>(plan.RowStride);
    const uint32_t most = RowsPerRun(plan, rowBytes);
    // Rows without pad bits or padding, and not RGB, are done when read.
    const bool finish = g.FileTailBits != 0 || plan.PixelBits == 24 || stride != rowBytes;
    while (plan.OutRows > 0) {
        uint32_t want = plan.OutRows < most ? static_cast<uint32_t>(plan.OutRows) : most;
        uint8_t* first = OutputRow(plan, 0);
        uint32_t taken = TakeRowRun(first, stride, rowBytes, want);
        bool ok = StatusCode == StatusOk;
        for (uint32_t i = 0; finish && i < taken; i++) {
            SettleTakenRow(plan, first - static_cast<uintptr_t>(i) * stride, g.FileWidth);
        }
        StepRows(taken);
        plan.OutRows -= taken;
        plan.RequiredSize -= static_cast<int64_t>(taken) * plan.RowStride;
        r.DecodeRow += taken;
        if (taken == 0 || !ok || StatusCode != StatusOk) return;
    }
}

bool TryFastRow(RowPlan& plan, bool stored) {
    if (WholeByteRowsDisabled || plan.ByteSource == nullptr || *plan.SourcePending != 0) return false;
    ReaderState& r = Reader;
    const RowGeometry& g = plan.Geometry;
    if (!stored) {
        TakeBytes(plan, nullptr, g.FileRowBytes);
    } else if (plan.Reduction == 1 && plan.SkipLeft == 0 && plan.SkipRight == 0) {
        if (plan.RowPlaced == nullptr || !plan.RowPlaced(r.OutCursor)) StoreFullRow(plan);
    } else if (plan.Reduction == 1 && (static_cast<uint64_t>(plan.SkipLeft) * plan.PixelBits) % 8 == 0 &&
               g.Inside > 0) {
        StoreWindowRow(plan);
    } else {
        StoreSampledRow(plan);
    }
    r.ColumnPhase = AdvanceBy(r.ColumnPhase, g.Inside, plan.Reduction);
    return true;
}
