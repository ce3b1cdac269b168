#include "pixels/red_blue_swap.h"

#include "pixels/rgb_order.h"

#include "platform/cpu_features.h"

#if VORTIFF_X86_VECTORS
#include <tmmintrin.h>

namespace {

// Four pixels per 16-byte vector: bytes 0 to 11 shuffled, 12 to 15 (the
// next pixels' first bytes) stored unchanged and rewritten by the next
// store. Sixteen pixels a step, as four vectors 12 bytes apart, all loaded
// before any is stored, and the next step's first vector loaded before the
// last store, which it overlaps, so that in place no load waits on a store
// it covers. A step writes 52 bytes, so 18 pixels must remain for it, and 6
// for a single vector. Returns the pixels done; the rest are left.
VORTIFF_VECTOR_CODE("ssse3") uint32_t SwapWithShuffles(uint8_t* dst, const uint8_t* src, uint32_t pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    uint32_t i = 0;
    if (pixels >= 18) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        for (;;) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 24));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 36));
            const bool more = pixels - i >= 16 + 18;
            __m128i next = more ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48)) : a;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(a, order));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12), _mm_shuffle_epi8(b, order));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 24), _mm_shuffle_epi8(c, order));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 36), _mm_shuffle_epi8(d, order));
            i += 16;
            src += 48;
            dst += 48;
            a = next;
            if (!more) break;
        }
    }
    for (; pixels - i >= 6; i += 4, src += 12, dst += 12) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
    }
    return i;
}

}  // namespace
#endif

void SwapRedBlueRow(uint8_t* dst, const uint8_t* src, uint32_t pixels) {
#if VORTIFF_X86_VECTORS
    if (!ShuffleSwapDisabled && CpuHasSsse3()) {
        uint32_t done = SwapWithShuffles(dst, src, pixels);
        dst += 3 * static_cast<uintptr_t>(done);
        src += 3 * static_cast<uintptr_t>(done);
        pixels -= done;
    }
#endif
    SwapRedBlue(dst, src, pixels);
}
