#include "pixels/narrow_samples.h"

#include <cstddef>
#include <cstring>

#include "platform/cpu_features.h"

namespace {

// Exact for every v, and vectorises: v x 255 + 32,895 stays below 2^24.
inline uint8_t Narrow(uint32_t v) { return static_cast<uint8_t>(((v << 8) - v + 32895) >> 16); }

// A size_t index keeps the addresses affine, so that the loop vectorises.
template <bool Turn>
inline void NarrowWords(const uint8_t* __restrict in, uint8_t* __restrict out, size_t n) {
    for (size_t i = 0; i < n; i++) {
        uint16_t v;
        std::memcpy(&v, in + 2 * i, 2);
        out[i] = Narrow(Turn ? ((v >> 8) | (v << 8)) & 0xFFFFu : v);
    }
}

void NarrowPlain(const uint8_t* in, uint8_t* out, size_t n, bool turn) {
    if (turn) return NarrowWords<true>(in, out, n);
    NarrowWords<false>(in, out, n);
}

#if VORTIFF_X86_VECTORS
// The same loop, compiled for SSE2.
VORTIFF_VECTOR_CODE("sse2") void NarrowVectors(const uint8_t* in, uint8_t* out, size_t n, bool turn) {
    if (turn) return NarrowWords<true>(in, out, n);
    NarrowWords<false>(in, out, n);
}
#endif

}  // namespace

void NarrowSamples(const uint8_t* in, uint8_t* out, uint32_t n, bool turn) {
#if VORTIFF_X86_VECTORS
    if (CpuHasSse2()) return NarrowVectors(in, out, n, turn);
#endif
    NarrowPlain(in, out, n, turn);
}
