#include "float_modes.h"

#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)

void LoadFloatModes(const FloatModes& modes) {
    uint16_t controlWord = modes.ControlWord;
    uint32_t mxcsr = modes.Mxcsr & ~0x3Fu;
    asm volatile("fnclex\n\tfldcw %0" : : "m"(controlWord) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

FloatModes CurrentFloatModes() {
    FloatModes modes;
    uint32_t mxcsr = 0;
    asm volatile("fnstcw %0" : "=m"(modes.ControlWord) : : "memory");
    asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    modes.Mxcsr = mxcsr & ~0x3Fu;
    return modes;
}

uint32_t RaisedFloatFlags() {
    uint16_t status = 0;
    uint32_t mxcsr = 0;
    asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    return (status & 0x3Fu) | ((mxcsr & 0x3Fu) << 8);
}

#else

void LoadFloatModes(const FloatModes&) {}
FloatModes CurrentFloatModes() { return DefaultFloatModes; }
uint32_t RaisedFloatFlags() { return 0; }

#endif
