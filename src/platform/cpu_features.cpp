/*
 * Answers feature queries from one CPUID result cached in a byte.
 */
#include "platform/cpu_features.h"

#include <cstdint>

#if VORTIFF_X86_VECTORS
#include <cpuid.h>

namespace {

// Asked keeps the byte nonzero even without features, so CPUID is not repeated; SSE2 alone gives
// 3.
constexpr uint8_t Asked = 1, Sse2 = 2, Ssse3 = 4;
uint8_t CpuAnswer;  // 0 until asked, then Asked with the features found

uint8_t Features() {
    if (CpuAnswer == 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        uint8_t found = Asked;
        // If leaf 1 is unavailable, both features count as absent.
        if (__get_cpuid(1, &a, &b, &c, &d) != 0) {
            if ((d & bit_SSE2) != 0) found |= Sse2;
            if ((c & bit_SSSE3) != 0) found |= Ssse3;
        }
        CpuAnswer = found;
    }
    return CpuAnswer;
}

}  // namespace

bool CpuHasSse2() { return (Features() & Sse2) != 0; }
bool CpuHasSsse3() { return (Features() & Ssse3) != 0; }
#else
bool CpuHasSse2() { return false; }
bool CpuHasSsse3() { return false; }
#endif
