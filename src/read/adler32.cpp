// The sums are taken modulo 65521 only once per 5,552 bytes, the most for
// which B cannot pass 32 bits from sums below the modulus. Within such a run
// the bytes go in groups (16 with SSE2, else 8): each group adds to B its
// size times the A before it plus its bytes weighted from its size down to
// 1, which keeps the loop free of a dependency per byte. With SSE2 the A
// before each group is summed apart and multiplied by 16 once per run.
//
// SSE2 is the 64-bit build's baseline; the 32-bit build has none, so there
// the processor is asked (the compiler's own check, read-only after load).
#include "read/adler32.h"

#if defined(__SSE2__)
#define ADLER_VECTORS 1
#define ADLER_VECTOR_CODE
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__i386__)
#define ADLER_VECTORS 1
// A caller may align the stack to 4 bytes only, so the stack is realigned
// before a vector is spilled.
#define ADLER_VECTOR_CODE __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ADLER_VECTORS 0
#endif

#if ADLER_VECTORS
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t Modulus = 65521;
constexpr size_t LongestRun = 5552;  // a multiple of 16

#if !defined(__SSE2__)
// Groups of 8 in n bytes (a multiple of 8).
void SumGroupsOf8(uint32_t& a, uint32_t& b, const uint8_t* bytes, size_t n) {
    for (; n >= 8; n -= 8, bytes += 8) {
        b += 8 * a;
        const uint32_t b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
        const uint32_t b4 = bytes[4], b5 = bytes[5], b6 = bytes[6], b7 = bytes[7];
        a += b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7;
        b += 8 * b0 + 7 * b1 + 6 * b2 + 5 * b3 + 4 * b4 + 3 * b5 + 2 * b6 + b7;
    }
}
#endif

#if ADLER_VECTORS
ADLER_VECTOR_CODE inline uint32_t SumLanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// Groups of 16 in n bytes (a multiple of 16, at most LongestRun).
ADLER_VECTOR_CODE void SumGroupsOf16(uint32_t& a, uint32_t& b, const uint8_t* bytes, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsHigh = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsLow = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sumA = zero;       // the bytes' sum, in two 64-bit lanes
    __m128i sumBefore = zero;  // the sum of sumA before each group
    __m128i sumWeighted = zero;
    for (size_t i = 0; i < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        sumBefore = _mm_add_epi32(sumBefore, sumA);
        sumA = _mm_add_epi32(sumA, _mm_sad_epu8(v, zero));
        sumWeighted = _mm_add_epi32(sumWeighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsHigh));
        sumWeighted = _mm_add_epi32(sumWeighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsLow));
    }
    b += static_cast<uint32_t>(n) * a + 16 * SumLanes(sumBefore) + SumLanes(sumWeighted);
    a += SumLanes(sumA);
}

void SumGroups(uint32_t& a, uint32_t& b, const uint8_t* bytes, size_t n) {
#if defined(__SSE2__)
    SumGroupsOf16(a, b, bytes, n);
#else
    if (__builtin_cpu_supports("sse2"))
        SumGroupsOf16(a, b, bytes, n);
    else
        SumGroupsOf8(a, b, bytes, n);
#endif
}
#else
void SumGroups(uint32_t& a, uint32_t& b, const uint8_t* bytes, size_t n) { SumGroupsOf8(a, b, bytes, n); }
#endif

}  // namespace

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t n) {
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (n > 0) {
        size_t run = n < LongestRun ? n : LongestRun;
        n -= run;
        const size_t grouped = run & ~size_t{15};
        SumGroups(a, b, bytes, grouped);
        bytes += grouped;
        for (run -= grouped; run > 0; run--) {
            a += *bytes++;
            b += a;
        }
        a %= Modulus;
        b %= Modulus;
    }
    return (b << 16) | a;
}
