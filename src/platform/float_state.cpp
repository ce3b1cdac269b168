#include "platform/float_state.h"

#ifdef VORTIFF_X86_FLOAT

#if defined(__i386__) && !defined(__SSE__)
#include <cpuid.h>
#endif

namespace {

// All six exceptions masked, 64-bit significand, round to nearest.
constexpr uint16_t LibraryControlWord = 0x037F;
// All six exceptions masked, round to nearest, no flush to zero, no
// denormals-are-zero, flags clear.
constexpr uint32_t LibraryMxcsr = 0x1F80;

#if defined(__i386__) && !defined(__SSE__)
// Code built for processors without SSE may still run on one whose MXCSR the
// host has changed; a processor without SSE has no MXCSR to touch. Asked
// once, under the module lock.
uint8_t SseAnswer;  // 0 not yet asked, 1 present, 2 absent

bool HasSse() {
    if (SseAnswer == 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        SseAnswer = __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE) != 0 ? 1 : 2;
    }
    return SseAnswer == 1;
}
#else
bool HasSse() { return true; }
#endif

}  // namespace

void SwitchToLibraryFloat(FloatState* saved) {
    // FNSTENV stores without waiting, so an exception the host left pending
    // does not trap here; FNCLEX then clears it for the library's work.
    asm volatile("fnstenv %0\n\tfnclex" : "=m"(saved->X87) : : "memory");
    uint16_t controlWord = LibraryControlWord;
    asm volatile("fldcw %0" : : "m"(controlWord) : "memory");
    saved->HasMxcsr = HasSse() ? 1 : 0;
    if (saved->HasMxcsr) {
        uint32_t mxcsr = LibraryMxcsr;
        asm volatile("stmxcsr %0" : "=m"(saved->Mxcsr) : : "memory");
        asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
    }
}

void SwitchToSavedFloat(const FloatState& saved) {
    if (saved.HasMxcsr) asm volatile("ldmxcsr %0" : : "m"(saved.Mxcsr) : "memory");
    asm volatile("fldenv %0" : : "m"(saved.X87) : "memory");
}

#else

void SwitchToLibraryFloat(FloatState* saved) {
    std::fegetenv(&saved->Env);
    std::fesetenv(FE_DFL_ENV);
}

void SwitchToSavedFloat(const FloatState& saved) { std::fesetenv(&saved.Env); }

#endif
