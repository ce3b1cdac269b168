// Three-byte pixels with their first and last bytes swapped: RGB in a TIFF
// row, BGR in a bitmap row, and back. dst may be src (in place) but must not
// otherwise overlap it.
#pragma once
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline void SwapRedBlue(uint8_t* dst, const uint8_t* src, uint32_t pixels) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // Five pixels per 16-byte vector: each first byte takes the byte two
    // places on, each last byte the byte two places back, the middle bytes
    // and byte 15 (the next pixel's first, stored unchanged and rewritten by
    // the next step) stay. Each vector is loaded before the one before it is
    // stored, so that in place no load waits on a store it overlaps. Six
    // pixels must remain for a load or a store, so none passes the row.
    if (pixels >= 6) {
        const __m128i firsts = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
        const __m128i lasts = _mm_slli_si128(firsts, 2);
        const __m128i stays = _mm_andnot_si128(_mm_or_si128(firsts, lasts), _mm_set1_epi8(-1));
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        for (;;) {
            const __m128i swapped = _mm_or_si128(_mm_and_si128(v, stays),
                                                 _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), firsts),
                                                              _mm_and_si128(_mm_slli_si128(v, 2), lasts)));
            const bool more = i + 11 <= pixels;
            if (more) v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), swapped);
            i += 5;
            src += 15;
            dst += 15;
            if (!more) break;
        }
    }
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Four pixels as three words, so that the loop makes three stores where
    // bytes would take twelve. In bytes, lowest first: a = R0 G0 B0 R1,
    // b = G1 B1 R2 G2, c = B2 R3 G3 B3.
    for (; i + 4 <= pixels; i += 4, src += 12, dst += 12) {
        uint32_t a, b, c;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + 4, 4);
        std::memcpy(&c, src + 8, 4);
        uint32_t x = ((a >> 16) & 0xFF) | (a & 0xFF00) | ((a & 0xFF) << 16) | ((b & 0xFF00) << 16);
        uint32_t y = (b & 0xFF0000FF) | ((a >> 16) & 0xFF00) | ((c & 0xFF) << 16);
        uint32_t z = ((b >> 16) & 0xFF) | ((c >> 16) & 0xFF00) | (c & 0xFF0000) | ((c & 0xFF00) << 16);
        std::memcpy(dst, &x, 4);
        std::memcpy(dst + 4, &y, 4);
        std::memcpy(dst + 8, &z, 4);
    }
#endif
    for (; i < pixels; i++, src += 3, dst += 3) {
        uint8_t first = src[0];
        uint8_t middle = src[1];
        dst[0] = src[2];
        dst[1] = middle;
        dst[2] = first;
    }
}
