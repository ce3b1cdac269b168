// The processor's floating-point environment (x87 control and status words,
// SSE MXCSR on x86; the C environment elsewhere). The library's own float
// work (progress fractions, resolution conversion) must neither trap nor
// depend on the modes a host has chosen, and must hand the host back its
// environment exactly: an exception flag left raised under an unmasked x87
// exception would trap at the host's next float instruction.
#pragma once
#include <cstdint>

#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
#define VORTIFF_X86_FLOAT 1
struct FloatState {
    uint8_t X87[28];  // FNSTENV image (the same 28 bytes in 32- and 64-bit code)
    uint32_t Mxcsr;
    uint8_t HasMxcsr;
};
#else
#include <cfenv>
struct FloatState {
    std::fenv_t Env;
};
#endif

// Saves the current environment into *saved, then loads the library's: every
// exception masked, flags clear, round to nearest, x87 full precision, no
// flush of denormals.
void SwitchToLibraryFloat(FloatState* saved);
// Loads exactly what SwitchToLibraryFloat saved, flags included.
void SwitchToSavedFloat(const FloatState& saved);
