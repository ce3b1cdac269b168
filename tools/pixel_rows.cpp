/*
 * Works on one row at a time and keeps nothing between calls. Pixels below 8 bits are packed with
 * the leftmost one in the highest bits; deeper ones are whole bytes. Nothing here checks x or
 * width against the row, so the caller must keep them inside it.
 */
#include "pixel_rows.h"

namespace {

uint8_t InkToLight(uint32_t ink, uint32_t black) {
    const uint32_t sum = ink + black;
    return static_cast<uint8_t>(255 - (sum > 255 ? 255 : sum));
}

}  // namespace

void UndoDifferencing(uint8_t* row, int32_t width, uint16_t bitCount) {
    const int32_t step = bitCount / 8;
    const int32_t count = width * step;
    // Left to right, so that row[i - step] is already restored when it is added. Stored samples
    // 10, 5, 250 of one channel become 10, 15, 9, the sums wrapping at 256.
    for (int32_t i = step; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
}

void InksToRgb(const uint8_t* inks, uint8_t* bgr, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        // All four inks are loaded before any store, so that bgr may be inks.
        const uint8_t* p = inks + 4 * x;
        const uint32_t cyan = p[0], magenta = p[1], yellow = p[2], black = p[3];
        uint8_t* q = bgr + 3 * x;
        q[0] = InkToLight(yellow, black);
        q[1] = InkToLight(magenta, black);
        q[2] = InkToLight(cyan, black);
    }
}

uint32_t PixelAt(const uint8_t* row, int32_t x, uint16_t bitCount) {
    if (bitCount >= 8) {
        const uint8_t* p = row + static_cast<int64_t>(x) * (bitCount / 8);
        uint32_t value = 0;
        for (int i = bitCount / 8 - 1; i >= 0; --i) value = (value << 8) | p[i];
        return value;
    }
    const int64_t bit = static_cast<int64_t>(x) * bitCount;
    // With 4 bits, x = 3 starts at bit 12: byte 1, shift 0, its low half.
    const int shift = 8 - bitCount - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
}

void SetPixel(uint8_t* row, int32_t x, uint16_t bitCount, uint32_t value) {
    if (bitCount >= 8) {
        uint8_t* p = row + static_cast<int64_t>(x) * (bitCount / 8);
        for (int i = 0; i < bitCount / 8; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
        return;
    }
    const int64_t bit = static_cast<int64_t>(x) * bitCount;
    const int shift = 8 - bitCount - static_cast<int>(bit % 8);
    const uint32_t mask = ((1u << bitCount) - 1) << shift;
    uint8_t& byte = row[bit / 8];
    // The byte's other pixels are kept, and value bits beyond the depth are dropped.
    byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}
