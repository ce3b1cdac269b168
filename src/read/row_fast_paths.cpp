#include "read/row_fast_paths.h"

#include <cstring>

#include "core/module_state.h"
#include "core/progress.h"
#include "pixels/red_blue_swap.h"
#include "read/reader_state.h"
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
    uint32_t rowBytes = static_cast<uint32_t>(g.FileRowBytes);
    if (!TakeBytes(plan, out, rowBytes)) return;
    if (g.FileTailBits != 0) out[rowBytes - 1] = static_cast<uint8_t>(out[rowBytes - 1] & (0xFF00u >> g.FileTailBits));
    if (plan.PixelBits == 24) SwapRedBlueRow(out, out, g.FileWidth);
    std::memset(out + rowBytes, 0, static_cast<uint32_t>(plan.RowStride) - rowBytes);
}

// Stores pixel v as output pixel j of a row that starts zeroed.
inline void StorePixel(uint8_t* out, uint32_t bits, uint64_t j, uint32_t v) {
    switch (bits) {
        case 8: out[j] = static_cast<uint8_t>(v); return;
        case 24:
            out[3 * j] = static_cast<uint8_t>(v);
            out[3 * j + 1] = static_cast<uint8_t>(v >> 8);
            out[3 * j + 2] = static_cast<uint8_t>(v >> 16);
            return;
        case 32:
            out[4 * j] = static_cast<uint8_t>(v >> 24);
            out[4 * j + 1] = static_cast<uint8_t>(v >> 16);
            out[4 * j + 2] = static_cast<uint8_t>(v >> 8);
            out[4 * j + 3] = static_cast<uint8_t>(v);
            return;
        default: {
            uint64_t bit = j * bits;
            out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (v << (8 - bits - bit % 8)));
        }
    }
}

// Pixel at bit offset `bit` of a piece (whole pixels never straddle pieces).
inline uint32_t PixelInPiece(const uint8_t* piece, uint32_t bits, uint64_t bit) {
    const uint8_t* p = piece + bit / 8;
    switch (bits) {
        case 8: return p[0];
        case 24: return (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
        case 32: return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        default: return (p[0] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
}

// A window that starts on a byte boundary, at reduction 1: the bytes before
// it are passed over, its own go straight into the output row, then the
// last byte is masked and RGB swapped.
void StoreWindowRow(RowPlan& plan) {
    const uint32_t bits = plan.PixelBits;
    const uint64_t rowBytes = plan.Geometry.FileRowBytes;
    const uint32_t inside = plan.Geometry.Inside;
    const uint64_t first = static_cast<uint64_t>(plan.SkipLeft) * bits / 8;
    const uint64_t windowBits = static_cast<uint64_t>(inside) * bits;
    const uint64_t last = first + (windowBits + 7) / 8;  // one past the window's last byte
    uint8_t* out = Reader.OutCursor;
    if (!TakeBytes(plan, nullptr, first) || !TakeBytes(plan, out, last - first) ||
        !TakeBytes(plan, nullptr, rowBytes - last)) {
        return;
    }
    uint32_t windowBytes = static_cast<uint32_t>((windowBits + 7) / 8);
    if (windowBits % 8 != 0) out[windowBytes - 1] = static_cast<uint8_t>(out[windowBytes - 1] & (0xFF00u >> (windowBits % 8)));
    if (bits == 24) SwapRedBlueRow(out, out, inside);
    std::memset(out + windowBytes, 0, static_cast<uint32_t>(plan.RowStride) - windowBytes);
}

// One pixel of Bytes bytes, blue-green-red for RGB.
template <uint32_t Bytes>
inline void PickOne(uint8_t* to, const uint8_t* p) {
    if (Bytes == 3) {
        to[0] = p[2];
        to[1] = p[1];
        to[2] = p[0];
    } else {
        for (uint32_t i = 0; i < Bytes; i++) to[i] = p[i];
    }
}

// Picks `count` pixels of bytes bytes each, step bytes apart, from a piece of
// len bytes starting at byte o; returns where the next would start. Offsets
// stay inside a piece, in 32 bits.
template <uint32_t Bytes>
uint32_t PickPixels(const uint8_t* piece, uint32_t len, uint32_t o, uint32_t step, uint8_t*& out, uint64_t& left) {
    // The pixels this piece gives, counted first, so that the loop tests one
    // 32-bit counter and takes four at a time.
    uint32_t n = o < len ? (len - o - 1) / step + 1 : 0;  // step is at least 1
    if (n > left) n = static_cast<uint32_t>(left);
    left -= n;
    uint8_t* to = out;
    const uint8_t* p = piece + o;
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4, p += 4 * step, to += 4 * Bytes) {
        PickOne<Bytes>(to, p);
        PickOne<Bytes>(to + Bytes, p + step);
        PickOne<Bytes>(to + 2 * Bytes, p + 2 * step);
        PickOne<Bytes>(to + 3 * Bytes, p + 3 * step);
    }
    for (; j < n; j++, p += step, to += Bytes) PickOne<Bytes>(to, p);
    out = to;
    return o + n * step;
}

// Every reduction-th pixel of whole bytes, copied straight from the pieces.
void StoreSampledBytes(RowPlan& plan, uint64_t k, uint8_t* out) {
    const uint32_t bytes = plan.PixelBits / 8;
    const uint64_t rowBytes = plan.Geometry.FileRowBytes;
    const uint32_t reduction = static_cast<uint32_t>(plan.Reduction);
    const uint32_t inside = plan.Geometry.Inside;
    uint64_t left = k < inside ? (inside - 1 - k) / reduction + 1 : 0;
    uint64_t next = (plan.SkipLeft + k) * bytes;  // the next stored pixel's first byte in the row
    const uint32_t step = reduction * bytes;
    uint8_t piece[PieceBytes];
    for (uint64_t at = 0; at < rowBytes; at += PieceBytes) {
        uint32_t len = rowBytes - at < PieceBytes ? static_cast<uint32_t>(rowBytes - at) : PieceBytes;
        bool needed = left > 0 && next < at + len;
        if (!TakeBytes(plan, needed ? piece : nullptr, len)) return;
        if (!needed) continue;
        uint32_t o = static_cast<uint32_t>(next - at);
        switch (bytes) {
            case 1: o = PickPixels<1>(piece, len, o, step, out, left); break;
            case 3: o = PickPixels<3>(piece, len, o, step, out, left); break;
            default: o = PickPixels<4>(piece, len, o, step, out, left); break;
        }
        next = at + o;
    }
}

// Every reduction-th pixel of the window, picked from pieces of the row.
void StoreSampledRow(RowPlan& plan) {
    ReaderState& r = Reader;
    const uint32_t bits = plan.PixelBits;
    const uint64_t rowBytes = plan.Geometry.FileRowBytes;
    const uint32_t reduction = static_cast<uint32_t>(plan.Reduction);
    uint8_t* out = r.OutCursor;
    std::memset(out, 0, static_cast<uint32_t>(plan.RowStride));
    const uint32_t inside = plan.Geometry.Inside;
    uint64_t k = (reduction - static_cast<uint32_t>(r.ColumnPhase - 1)) % reduction;  // first stored pixel
    if (bits % 8 == 0) return StoreSampledBytes(plan, k, out);
    uint64_t j = 0;
    uint8_t piece[PieceBytes];
    for (uint64_t at = 0; at < rowBytes; at += PieceBytes) {
        uint32_t len = rowBytes - at < PieceBytes ? static_cast<uint32_t>(rowBytes - at) : PieceBytes;
        if (!TakeBytes(plan, piece, len)) return;
        for (; k < inside; k += reduction, j++) {
            uint64_t bit = (plan.SkipLeft + k) * bits;
            if (bit / 8 >= at + len) break;
            StorePixel(out, bits, j, PixelInPiece(piece, bits, bit - at * 8));
        }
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

// A row read whole, made a bitmap row as StoreFullRow makes it.
inline void FinishReadRow(const RowPlan& plan, uint8_t* out, uint32_t rowBytes) {
    const RowGeometry& g = plan.Geometry;
    if (g.FileTailBits != 0) out[rowBytes - 1] = static_cast<uint8_t>(out[rowBytes - 1] & (0xFF00u >> g.FileTailBits));
    if (plan.PixelBits == 24) SwapRedBlueRow(out, out, g.FileWidth);
    std::memset(out + rowBytes, 0, static_cast<uint32_t>(plan.RowStride) - rowBytes);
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
        uint8_t* first = plan.Bits + (plan.RequiredSize - plan.RowStride);
        uint32_t taken = TakeRowRun(first, stride, rowBytes, want);
        bool ok = StatusCode == StatusOk;
        for (uint32_t i = 0; finish && i < taken; i++) {
            FinishReadRow(plan, first - static_cast<uintptr_t>(i) * stride, rowBytes);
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
