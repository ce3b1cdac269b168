#include "platform/float_state.h"

#ifdef VORTIFF_X86_FLOAT

#if defined(__i386__) && !defined(__SSE__)
#include <cpuid.h>
#endif

namespace {

// All six exceptions masked, 64-bit significand, round to nearest.
constexpr uint16_t LibraryControlWord = 0x037F;
// The same for SSE, with no flush to zero, no denormals-are-zero and the
// flags clear; leaving puts the host's back, flags included.
constexpr uint32_t LibraryMxcsr = 0x1F80;
constexpr uint16_t X87Flags = 0x3F;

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

// The 28-byte FNSTENV image, the same in 32- and 64-bit code.
struct X87Environment {
    uint16_t ControlWord, Unused1;
    uint16_t StatusWord, Unused2;
    uint32_t Rest[5];
};

// Puts back the host's control and status words together (flags, condition
// codes, and an exception the host had pending): only FLDENV loads a status word.
void LoadWholeX87(const FloatState& saved) {
    X87Environment env;
    asm volatile("fnstenv %0" : "=m"(env) : : "memory");
    env.ControlWord = saved.ControlWord;
    env.StatusWord = saved.StatusWord;
    asm volatile("fldenv %0" : : "m"(env) : "memory");
}

}  // namespace

void SwitchToLibraryFloat(FloatState* saved) {
    asm volatile("fnstcw %0" : "=m"(saved->ControlWord) : : "memory");
    saved->WatchFlags = (saved->ControlWord & X87Flags) != X87Flags ? 1 : 0;
    if (saved->WatchFlags) {
        asm volatile("fnstsw %0" : "=m"(saved->StatusWord) : : "memory");
        // A flag raised under an unmasked exception is pending: it would trap
        // at the library's first float instruction. Cleared here, put back on leaving.
        if ((saved->StatusWord & ~saved->ControlWord & X87Flags) != 0) asm volatile("fnclex" : : : "memory");
    }
    if (saved->ControlWord != LibraryControlWord) {
        uint16_t controlWord = LibraryControlWord;
        asm volatile("fldcw %0" : : "m"(controlWord) : "memory");
    }
    saved->HasMxcsr = HasSse() ? 1 : 0;
    if (saved->HasMxcsr) {
        // Loaded without reading back what was stored: a read right after
        // STMXCSR waits for it, which costs more than the load.
        uint32_t mxcsr = LibraryMxcsr;
        asm volatile("stmxcsr %0\n\tldmxcsr %1" : "=m"(saved->Mxcsr) : "m"(mxcsr) : "memory");
    }
}

void SwitchToSavedFloat(const FloatState& saved) {
    // Loading MXCSR is cheaper than reading it to compare.
    if (saved.HasMxcsr) asm volatile("ldmxcsr %0" : : "m"(saved.Mxcsr) : "memory");
    if (saved.WatchFlags) {
        uint16_t statusWord = 0;
        asm volatile("fnstsw %0" : "=m"(statusWord) : : "memory");
        uint16_t raised = statusWord & X87Flags, hostFlags = saved.StatusWord & X87Flags;
        if (raised != hostFlags && hostFlags != 0) return LoadWholeX87(saved);
        // A flag the library raised would trap at the host's next float instruction.
        if (raised != hostFlags) asm volatile("fnclex" : : : "memory");
    }
    if (saved.ControlWord != LibraryControlWord) asm volatile("fldcw %0" : : "m"(saved.ControlWord) : "memory");
}

#else

void SwitchToLibraryFloat(FloatState* saved) {
    std::fegetenv(&saved->Env);
    std::fesetenv(FE_DFL_ENV);
}

void SwitchToSavedFloat(const FloatState& saved) { std::fesetenv(&saved.Env); }

#endif
