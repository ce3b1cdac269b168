#include "platform/row_swap.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#define VORTIFF_ROW_SWAP_VECTORS 1
#include <emmintrin.h>
#if !defined(__SSE2__)
#include <cpuid.h>
#endif
#else
#define VORTIFF_ROW_SWAP_VECTORS 0
#endif

#if VORTIFF_ROW_SWAP_VECTORS
namespace {

#if defined(__SSE2__)
#define VECTOR_FUNCTION
bool HasSse2() { return true; }
#else
// Asked once, under the module lock, as every read runs. Callers in the
// 32-bit build may align the stack to 4 bytes only (Windows promises no
// more), so the vector code realigns it.
#define VECTOR_FUNCTION __attribute__((target("sse2"), force_align_arg_pointer))
uint8_t Sse2Answer;  // 0 not yet asked, 1 present, 2 absent

bool HasSse2() {
    if (Sse2Answer == 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        Sse2Answer = __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE2) != 0 ? 1 : 2;
    }
    return Sse2Answer == 1;
}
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

uint32_t SwapRowsWithVectors(uint8_t* a, uint8_t* b, uint32_t bytes) {
    return HasSse2() ? SwapInVectors(a, b, bytes) : 0;
}
#else
uint32_t SwapRowsWithVectors(uint8_t*, uint8_t*, uint32_t) { return 0; }
#endif
