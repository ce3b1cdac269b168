// The calling thread's floating-point modes as a host sets them: the x87
// control word and the SSE MXCSR. Available on x86 with GCC or Clang
// (FloatModesAvailable); elsewhere the functions do nothing.
#pragma once
#include <cstdint>

#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
constexpr bool FloatModesAvailable = true;
#else
constexpr bool FloatModesAvailable = false;
#endif

struct FloatModes {
    uint16_t ControlWord = 0x037F;  // x87: masks, precision, rounding
    uint32_t Mxcsr = 0x1F80;        // SSE: masks, rounding, flush to zero, denormals are zero (no flags)
    bool operator==(const FloatModes& o) const { return ControlWord == o.ControlWord && Mxcsr == o.Mxcsr; }
    bool operator!=(const FloatModes& o) const { return !(*this == o); }
};

// What a process starts with: every exception masked, round to nearest.
constexpr FloatModes DefaultFloatModes{};
// Every exception unmasked, single precision, rounding upwards (x87 and SSE).
constexpr FloatModes UnmaskedUpwardModes{0x0840, 0x4000};
// Masked, but double precision, rounding toward zero, flush to zero and
// denormals are zero: results would differ if these leaked into the work.
constexpr FloatModes TruncatingModes{0x0E7F, 0xFFC0};
// Every exception unmasked, extended precision, rounding downwards.
constexpr FloatModes UnmaskedDownwardModes{0x0740, 0x2000};

// Clears every exception flag (x87 and SSE), then loads the modes.
void LoadFloatModes(const FloatModes& modes);
FloatModes CurrentFloatModes();
// Exception flags raised and not cleared: x87 status bits 0-5 in the low
// byte, MXCSR bits 0-5 in the high byte.
uint32_t RaisedFloatFlags();
