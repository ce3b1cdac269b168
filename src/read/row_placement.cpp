#include "read/row_placement.h"

#include <cstring>


namespace {

// Pixel o bytes into p, of Bytes bytes, to `to`: blue-green-red for RGB.
template <uint32_t Bytes>
inline void PickOne(uint8_t* to, const uint8_t* p, uint32_t o) {
    if (Bytes == 3) {
        to[0] = p[o + 2];
        to[1] = p[o + 1];
        to[2] = p[o];
    } else {
        for (uint32_t i = 0; i < Bytes; i++) to[i] = p[o + i];
    }
}

// n pixels of Bytes bytes, step bytes apart from `from`, side by side into
// `to`: four at a time, the one loop of every kept-pixel pick. The group loop
// leaves at least one pixel to the last one, so that p never points past the
// last pixel taken.
template <uint32_t Bytes>
void PickPixels(uint8_t* to, const uint8_t* from, uint32_t step, uint32_t n) {
    const uint8_t* p = from;
    uint32_t j = 0;
    for (; j + 4 < n; j += 4, p += 4 * step, to += 4 * Bytes) {
        for (uint32_t k = 0; k < 4; k++) PickOne<Bytes>(to + k * Bytes, p, k * step);
    }
    for (uint32_t k = 0; j < n; j++, k += step, to += Bytes) PickOne<Bytes>(to, p, k);
}

void PlaceWholeBytes(const PixelRun& r) {
    const uint32_t size = r.Bits / 8;
    const uint8_t* src = r.Src + static_cast<uint64_t>(r.From) * size;
    uint8_t* out = r.Out + static_cast<uint64_t>(r.At) * size;
    if (r.Step == 1) {
        if (size == 3) return SwapRedBlueRow(out, src, r.Count);
        std::memcpy(out, src, static_cast<size_t>(r.Count) * size);
        return;
    }
    const uint32_t step = r.Step * size;
    switch (size) {
        case 1: return PickPixels<1>(out, src, step, r.Count);
        case 3: return PickPixels<3>(out, src, step, r.Count);
        default: return PickPixels<4>(out, src, step, r.Count);
    }
}

void PlacePackedPixels(const PixelRun& r) {
    const uint32_t bits = r.Bits;
    const uint32_t mask = (1u << bits) - 1;
    uint64_t from = static_cast<uint64_t>(r.From) * bits;
    uint64_t at = static_cast<uint64_t>(r.At) * bits;
    const uint64_t step = static_cast<uint64_t>(r.Step) * bits;
    for (uint32_t i = 0; i < r.Count; i++, from += step, at += bits) {
        const uint32_t v = (static_cast<uint32_t>(r.Src[from / 8]) >> (8 - bits - from % 8)) & mask;
        const uint32_t shift = static_cast<uint32_t>(8 - bits - at % 8);
        uint8_t& byte = r.Out[at / 8];
        byte = static_cast<uint8_t>((byte & ~(mask << shift)) | (v << shift));
    }
}

}  // namespace

void PlacePixelRun(const PixelRun& r) {
    if (r.Count == 0) return;
    if (r.Bits % 8 == 0) return PlaceWholeBytes(r);
    // Whole bytes where both runs start on one and no pixel is dropped (in
    // bit positions, so that no division is made per run).
    const uint64_t fromBit = static_cast<uint64_t>(r.From) * r.Bits;
    const uint64_t atBit = static_cast<uint64_t>(r.At) * r.Bits;
    const uint64_t bits = static_cast<uint64_t>(r.Count) * r.Bits;
    if (r.Step != 1 || (fromBit & 7) != 0 || (atBit & 7) != 0 || bits < 8) return PlacePackedPixels(r);
    std::memcpy(r.Out + atBit / 8, r.Src + fromBit / 8, static_cast<size_t>(bits / 8));
    if ((bits & 7) == 0) return;
    const uint32_t done = static_cast<uint32_t>((bits & ~uint64_t{7}) / r.Bits);
    PlacePackedPixels(PixelRun{r.Src, r.From + done, 1, r.Count - done, r.Out, r.At + done, r.Bits});
}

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

void PadAtCursor(const RowPlan& plan) {
    const uint32_t outTail = plan.Geometry.OutTailBits;
    if (outTail != 0) PutBits(32 - outTail, 0);
}

void StartCursorRow(const RowPlan& plan, int64_t k) {
    Reader.OutCursor = OutputRow(plan, k);
    Reader.OutBitsFree = 8;
}
