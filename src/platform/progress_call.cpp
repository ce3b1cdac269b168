#include "platform/progress_call.h"

#include <cstring>

#if defined(__i386__) && defined(__GNUC__)

#ifdef __SSE__
#define VORTIFF_XMM_CLOBBERS , "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
#else
#define VORTIFF_XMM_CLOBBERS
#endif

// ESI survives the call (callee-saved in both stdcall and cdecl) and holds
// the stack pointer from before it. The argument slot is placed 16-byte
// aligned, as a compiler's own call would place it.
uint8_t CallProgress(ProgressCallback callback, uint32_t fractionBits) {
    uint32_t answer;
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "andl $-16, %%esp\n\t"
        "subl $12, %%esp\n\t"
        "pushl %[bits]\n\t"
        "call *%[callback]\n\t"
        "movl %%esi, %%esp\n\t"
        "cld"
        : "=a"(answer)
        : [bits] "r"(fractionBits), [callback] "r"(callback)
        : "ecx", "edx", "esi", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
          "st(7)" VORTIFF_XMM_CLOBBERS);
    return static_cast<uint8_t>(answer);
}

#else

// Elsewhere a float argument travels in a vector register, out of the x87
// unit's reach.
uint8_t CallProgress(ProgressCallback callback, uint32_t fractionBits) {
    float fraction;
    std::memcpy(&fraction, &fractionBits, sizeof fraction);
    return callback(fraction);
}

#endif
