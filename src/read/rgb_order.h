// Three-byte pixels with their first and last bytes swapped: RGB in a TIFF
// row, BGR in a bitmap row, and back. dst may be src (in place) but must not
// otherwise overlap it.
#pragma once
#include <cstdint>

inline void SwapRedBlue(uint8_t* dst, const uint8_t* src, uint32_t pixels) {
    for (uint32_t i = 0; i < pixels; i++, src += 3, dst += 3) {
        uint8_t first = src[0];
        uint8_t middle = src[1];
        dst[0] = src[2];
        dst[1] = middle;
        dst[2] = first;
    }
}
