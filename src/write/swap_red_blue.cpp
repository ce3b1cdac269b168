#include "write/swap_red_blue.h"

#include "tiff/rgb_order.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define VORTIFF_SHUFFLE_SWAP 1
#include <cpuid.h>
#include <tmmintrin.h>
#endif

#ifdef VORTIFF_SHUFFLE_SWAP
namespace {

// Asked of the processor once; stores run under the module lock, and the
// answer is the same whoever asks.
uint8_t ShuffleAnswer;  // 0 not yet asked, 1 present, 2 absent

bool HasShuffle() {
    if (ShuffleAnswer == 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        ShuffleAnswer = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) != 0 ? 1 : 2;
    }
    return ShuffleAnswer == 1;
}

// Five pixels per 16-byte vector, in one shuffle; byte 15 (the next pixel's
// first) is stored unchanged and rewritten by the next step. Each vector is
// loaded before the one before it is stored, so that in place no load waits
// on a store it overlaps. Six pixels must remain for a load or a store, so
// none passes the row; the plain swap does the last ones.
__attribute__((target("ssse3"))) void SwapByShuffle(uint8_t* dst, const uint8_t* src, uint32_t pixels) {
    uint32_t i = 0;
    if (pixels >= 6) {
        const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        for (;;) {
            const __m128i swapped = _mm_shuffle_epi8(v, order);
            const bool more = i + 11 <= pixels;
            if (more) v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), swapped);
            i += 5;
            src += 15;
            dst += 15;
            if (!more) break;
        }
    }
    SwapRedBlue(dst, src, pixels - i);
}

}  // namespace
#endif

void SwapRedBlueRow(uint8_t* dst, const uint8_t* src, uint32_t pixels) {
#ifdef VORTIFF_SHUFFLE_SWAP
    if (!ShuffleSwapDisabled && HasShuffle()) {
        SwapByShuffle(dst, src, pixels);
        return;
    }
#endif
    SwapRedBlue(dst, src, pixels);
}
