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
    uint16_t ControlWord;
    uint16_t StatusWord;   // read only when WatchFlags
    uint32_t Mxcsr;        // modes and flags
    uint8_t HasMxcsr;
    uint8_t WatchFlags;    // some x87 exception unmasked: its flags must come back exactly
};
#else
#include <cfenv>
struct FloatState {
    std::fenv_t Env;
};
#endif

// Saves the current environment into *saved, then loads the library's: every
// exception masked, round to nearest, x87 full precision, no flush of
// denormals. Only what differs is loaded, since loading is the slow part.
void SwitchToLibraryFloat(FloatState* saved);
// Loads what SwitchToLibraryFloat saved: the modes, the MXCSR flags, and the
// x87 flags where the host unmasks an x87 exception. Under x87 modes that mask
// every exception a flag cannot trap, and one the library raised (inexact, in
// practice) may stay raised, as after any library routine; reading the x87
// status word costs more than the rest of the switch.
void SwitchToSavedFloat(const FloatState& saved);
