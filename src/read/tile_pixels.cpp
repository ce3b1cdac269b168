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
    // Whole bytes where both runs start on one and no pixel is dropped.
    uint32_t perByte = 8 / r.Bits;
    if (r.Step == 1 && r.From % perByte == 0 && r.At % perByte == 0 && r.Count >= perByte) {
        const uint32_t whole = r.Count / perByte;
        std::memcpy(r.Out + r.At / perByte, r.Src + r.From / perByte, whole);
        PixelRun rest = r;
        rest.From += whole * perByte;
        rest.At += whole * perByte;
        rest.Count -= whole * perByte;
        if (rest.Count != 0) PutPackedPixels(rest);
        return;
    }
    PutPackedPixels(r);
}
