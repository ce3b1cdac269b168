// Row placement: how a file row's pixels become a row of the host's
// bottom-up bitmap, for every delivery path (pixel by pixel, whole-byte
// rows, runs of rows, uncompressed RGB, tiles). It owns where each delivered
// row goes, which pixels the column counter keeps, the bitmap's pixel order
// (blue-green-red for RGB; every other depth as stored), the pad bits of a
// row's last byte and the zeros that pad a row to RowStride. Delivery paths
// only take bytes from their sources and hand them here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixels/red_blue_swap.h"
#include "read/reader_state.h"
#include "read/row_plan.h"

// --- Where rows go ---

// The bitmap row of the call's k-th delivered row (k from 0): rows fill the
// buffer from its last row upward. The row after the last is never written;
// it is given as the buffer's start.
inline uint8_t* OutputRow(const RowPlan& plan, int64_t k) {
    const int64_t offset = plan.RequiredSize - (k + 1) * plan.RowStride;
    return offset >= 0 ? plan.Bits + offset : plan.Bits;
}
// Bytes from one delivered row's bitmap row to the next one's.
inline intptr_t OutputRowStep(const RowPlan& plan) { return -static_cast<intptr_t>(plan.RowStride); }

// --- Which pixels are kept ---

// Of the pixels from here on, the index of the first that the column counter
// (at phase, 1 to reduction) keeps; every reduction-th after it is kept too.
inline uint32_t FirstKeptPixel(int32_t phase, int32_t reduction) {
    const uint32_t r = static_cast<uint32_t>(reduction);
    return (r + 1 - static_cast<uint32_t>(phase)) % r;
}
// Kept pixels among `available`, from index `first` on, reduction apart.
inline uint32_t KeptPixels(uint32_t first, uint32_t available, uint32_t reduction) {
    return first < available ? (available - first - 1) / reduction + 1 : 0;
}

// --- Pixels into a row ---

// Count pixels: file pixel From of Src, then every Step-th after it, to
// bitmap pixels At, At + 1, ... of Out, each of Bits bits (1, 2, 4, 8, 24
// or 32), RGB in blue-green-red order. Pixels packed into a byte are set
// without touching the others. The pixels' offsets in Src and Out fit in
// 32 bits (a piece of a row, a tile's row, a bitmap row).
struct PixelRun {
    const uint8_t* Src;
    uint32_t From;
    uint32_t Step;
    uint32_t Count;
    uint8_t* Out;
    uint32_t At;
    uint32_t Bits;
};
void PlacePixelRun(const PixelRun& run);

// Pixels taken straight into the bitmap as the file stores them, put in the
// bitmap's order (RGB: red and blue swapped; others are already).
inline void OrderTakenPixels(uint8_t* out, uint32_t pixels, uint32_t bits) {
    if (bits == 24) SwapRedBlueRow(out, out, pixels);
}

// Zeros from byte `from` of a bitmap row to its end (RowStride).
inline void PadRow(const RowPlan& plan, uint8_t* row, uint64_t from) {
    std::memset(row + from, 0, static_cast<size_t>(static_cast<uint64_t>(plan.RowStride) - from));
}

// A row whose first `pixels` pixels were taken straight into it: put in
// order, the pad bits of its last byte cleared, padded with zeros. Inline:
// whole-row paths call it once per row.
// The same for a row of `stride` bytes of pixels of pixelBits bits, without
// a plan: strip workers settle the rows they place with it.
inline void SettleRowBytes(uint8_t* row, uint32_t pixels, uint32_t pixelBits, uint32_t stride) {
    const uint64_t bits = static_cast<uint64_t>(pixelBits) * pixels;
    const uint64_t bytes = (bits + 7) / 8;
    if (bits % 8 != 0) row[bytes - 1] = static_cast<uint8_t>(row[bytes - 1] & (0xFF00u >> (bits % 8)));
    OrderTakenPixels(row, pixels, pixelBits);
    std::memset(row + bytes, 0, static_cast<size_t>(stride - bytes));
}
inline void SettleTakenRow(const RowPlan& plan, uint8_t* row, uint32_t pixels) {
    SettleRowBytes(row, pixels, plan.PixelBits, static_cast<uint32_t>(plan.RowStride));
}

// --- Pixel by pixel, at Reader.OutCursor / OutBitsFree ---

// Writes the low n bits (1 to 32) of value at OutCursor/OutBitsFree, most
// significant bit first.
void PutBits(uint32_t n, uint32_t value);
// One pixel of `bits` bits at the cursor: RGB as blue, green, red bytes.
inline void PutPixel(uint32_t bits, uint32_t value) {
    if (bits != 24) return PutBits(bits, value);
    uint8_t* out = Reader.OutCursor;
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    Reader.OutCursor = out + 3;
}
// The rest of the cursor's row, zeros up to RowStride.
void PadAtCursor(const RowPlan& plan);
// The cursor at the call's k-th delivered row.
void StartCursorRow(const RowPlan& plan, int64_t k);
