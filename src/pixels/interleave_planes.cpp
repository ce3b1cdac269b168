#include "pixels/interleave_planes.h"

#include "platform/cpu_features.h"

#if VORTIFF_X86_VECTORS
#include <tmmintrin.h>

namespace {

// Byte i of output vector j is sample c of pixel (16j + i) / 3 where
// (16j + i) % 3 == c: a shuffle of each plane's sixteen bytes puts its own
// samples in place (0x80 clears the others), and the three are or-ed.
struct MaskBytes {
    alignas(16) int8_t Of[3][3][16];  // [vector][plane][byte]
};

constexpr MaskBytes MakeMaskBytes() {
    MaskBytes m{};
    for (int j = 0; j < 3; j++) {
        for (int c = 0; c < 3; c++) {
            for (int i = 0; i < 16; i++) {
                const int p = 16 * j + i;
                m.Of[j][c][i] = static_cast<int8_t>(p % 3 == c ? p / 3 : -128);
            }
        }
    }
    return m;
}

constexpr MaskBytes Masks = MakeMaskBytes();

// Sixteen pixels a step; returns the pixels done, the rest left.
VORTIFF_VECTOR_CODE("ssse3") uint32_t InterleaveWithShuffles(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                                             uint8_t* out, uint32_t pixels) {
    __m128i mask[3][3];
    for (int j = 0; j < 3; j++) {
        for (int c = 0; c < 3; c++) mask[j][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(Masks.Of[j][c]));
    }
    uint32_t i = 0;
    for (; i + 16 <= pixels; i += 16, out += 48) {
        const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
        const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        for (int j = 0; j < 3; j++) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vr, mask[j][0]), _mm_shuffle_epi8(vg, mask[j][1])),
                                           _mm_shuffle_epi8(vb, mask[j][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), v);
        }
    }
    return i;
}

}  // namespace
#endif

void InterleaveThreePlanes(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, uint32_t pixels) {
    uint32_t i = 0;
#if VORTIFF_X86_VECTORS
    if (CpuHasSsse3()) i = InterleaveWithShuffles(r, g, b, out, pixels);
#endif
    for (; i < pixels; i++) {
        out[3 * i] = r[i];
        out[3 * i + 1] = g[i];
        out[3 * i + 2] = b[i];
    }
}
