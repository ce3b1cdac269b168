// The bytes of one bitmap row: bitCount bits a pixel, padded to a whole
// number of 32-bit words. In 64 bits, so that rows of the largest images
// neither wrap nor need a cast at the call.
#pragma once
#include <cstdint>

constexpr uint64_t BitmapRowStride(uint64_t bitCount, uint64_t width) { return (bitCount * width + 31) / 32 * 4; }
// The same as the interface's 32-bit sizes count it, for images whose rows fit.
constexpr int32_t RowStride(uint16_t bitCount, int32_t width) {
    return static_cast<int32_t>(BitmapRowStride(bitCount, static_cast<uint64_t>(width)));
}
