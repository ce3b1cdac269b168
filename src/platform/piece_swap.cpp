#include "platform/piece_swap.h"

#include "platform/cpu_features.h"

#if VORTIFF_X86_VECTORS
#include <emmintrin.h>

namespace {

#if defined(__SSE2__)
#define VECTOR_FUNCTION
bool HasSse2() { return true; }
#else
#define VECTOR_FUNCTION VORTIFF_VECTOR_CODE("sse2")
bool HasSse2() { return CpuHasSse2(); }
#endif

VECTOR_FUNCTION uint32_t SwapInVectors(uint8_t* a, uint8_t* b, uint32_t bytes) {
    uint32_t at = 0;
    for (; bytes - at >= 32; at += 32) {
        __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at + 16));
        __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + at), b0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + at + 16), b1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + at), a0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + at + 16), a1);
    }
    return at;
}

}  // namespace

uint32_t SwapPiecesWithVectors(uint8_t* a, uint8_t* b, uint32_t bytes) {
    return HasSse2() ? SwapInVectors(a, b, bytes) : 0;
}
#else
uint32_t SwapPiecesWithVectors(uint8_t*, uint8_t*, uint32_t) { return 0; }
#endif
