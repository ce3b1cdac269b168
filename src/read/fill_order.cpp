#include "read/fill_order.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct ReversedBytes {
    uint8_t Of[256];
};

constexpr ReversedBytes MakeReversed() {
    ReversedBytes t{};
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t r = 0;
        for (uint32_t i = 0; i < 8; i++) r |= ((b >> i) & 1u) << (7 - i);
        t.Of[b] = static_cast<uint8_t>(r);
    }
    return t;
}

constexpr ReversedBytes Reversed = MakeReversed();

}  // namespace

// With SSE2, sixteen bytes a step: neighbouring bits, then pairs, then
// nibbles swapped, each by two shifts and two masks (the masks keep the
// 16-bit shifts inside bytes). Without it the table is as fast as the same
// swaps in 32-bit words, and the rest of a range goes through it too.
void ReverseBitsOfBytes(uint8_t* bytes, uint32_t n) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i m1 = _mm_set1_epi8(0x55);
    const __m128i m2 = _mm_set1_epi8(0x33);
    const __m128i m4 = _mm_set1_epi8(0x0F);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), m1), _mm_slli_epi16(_mm_and_si128(v, m1), 1));
        v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 2), m2), _mm_slli_epi16(_mm_and_si128(v, m2), 2));
        v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), m4), _mm_slli_epi16(_mm_and_si128(v, m4), 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), v);
    }
#endif
    for (; i < n; i++) bytes[i] = Reversed.Of[bytes[i]];
}
