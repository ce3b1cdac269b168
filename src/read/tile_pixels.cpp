#include "read/tile_pixels.h"

#include <cstring>

#include "pixels/red_blue_swap.h"

namespace {

void PutWholeBytes(const PixelRun& r) {
    const uint32_t size = r.Bits / 8;
    const uint8_t* src = r.Src + static_cast<uint64_t>(r.From) * size;
    uint8_t* out = r.Out + static_cast<uint64_t>(r.At) * size;
    if (size == 3 && r.Step == 1) return SwapRedBlueRow(out, src, r.Count);
    if (r.Step == 1) {
        std::memcpy(out, src, static_cast<size_t>(r.Count) * size);
        return;
    }
    const uint64_t step = static_cast<uint64_t>(r.Step) * size;
    for (uint32_t i = 0; i < r.Count; i++, src += step, out += size) {
        if (size == 3) {
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
        } else {
            std::memcpy(out, src, size);
        }
    }
}

void PutPackedPixels(const PixelRun& r) {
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

void PutPixelRun(const PixelRun& r) {
    if (r.Count == 0) return;
    if (r.Bits % 8 == 0) return PutWholeBytes(r);
    // Whole bytes where both runs start on one and no pixel is dropped (in
    // bit positions, so that no division is made per run).
    const uint64_t fromBit = static_cast<uint64_t>(r.From) * r.Bits;
    const uint64_t atBit = static_cast<uint64_t>(r.At) * r.Bits;
    const uint64_t bits = static_cast<uint64_t>(r.Count) * r.Bits;
    if (r.Step != 1 || (fromBit & 7) != 0 || (atBit & 7) != 0 || bits < 8) return PutPackedPixels(r);
    std::memcpy(r.Out + atBit / 8, r.Src + fromBit / 8, static_cast<size_t>(bits / 8));
    if ((bits & 7) == 0) return;
    const uint32_t done = static_cast<uint32_t>((bits & ~uint64_t{7}) / r.Bits);
    PutPackedPixels(PixelRun{r.Src, r.From + done, 1, r.Count - done, r.Out, r.At + done, r.Bits});
}
