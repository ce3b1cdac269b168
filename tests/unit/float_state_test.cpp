// The float switch itself, case by case: inside, the library's modes hold
// and its float work cannot trap; on leaving, the host's modes come back, its
// MXCSR exactly, and its x87 flags exactly wherever it unmasks an x87
// exception, even when the library raised others or the host had one pending.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/float_state.h"

#ifdef VORTIFF_X86_FLOAT

namespace {

struct X87Env {
    uint16_t ControlWord, Unused1;
    uint16_t StatusWord, Unused2;
    uint32_t Rest[5];
};

// Loads a control word and exception flags as a host could have left them
// (flags under unmasked exceptions make an exception pending).
void LoadHost(uint16_t controlWord, uint16_t flags, uint32_t mxcsr) {
    X87Env env;
    asm volatile("fnstenv %0" : "=m"(env) : : "memory");
    env.ControlWord = controlWord;
    env.StatusWord = static_cast<uint16_t>((env.StatusWord & ~0xBFu) | flags | ((flags & ~controlWord & 0x3F) ? 0x80 : 0));
    asm volatile("fldenv %0" : : "m"(env) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

struct Seen {
    uint16_t ControlWord, StatusWord;
    uint32_t Mxcsr;
};

// Reads everything and puts back the default modes with no flags, without a
// waiting instruction in between, so that a pending exception cannot trap.
Seen ReadAndReset() {
    Seen s;
    uint16_t defaults = 0x037F;
    uint32_t mxcsr = 0x1F80;
    asm volatile("fnstsw %0\n\tfnstcw %1\n\tstmxcsr %2\n\tfnclex\n\tfldcw %3\n\tldmxcsr %4"
                 : "=m"(s.StatusWord), "=m"(s.ControlWord), "=m"(s.Mxcsr)
                 : "m"(defaults), "m"(mxcsr)
                 : "memory");
    return s;
}

// Inexact x87 work, as the progress fractions are.
volatile long double Three = 3.0L;
volatile long double Third;

struct Case {
    const char* Name;
    uint16_t ControlWord;
    uint16_t Flags;
    uint32_t Mxcsr;
    uint16_t FlagsAfter;  // the x87 flags the host must find; 0xFFFF: any
};

}  // namespace

TEST(FloatState, HostStateComesBackAndLibraryModesHoldInside) {
    const Case cases[] = {
        {"default modes", 0x037F, 0, 0x1F80, 0xFFFF},
        {"default modes with the inexact flag raised", 0x037F, 0x20, 0x1FA0, 0xFFFF},
        {"every exception unmasked, rounding upwards", 0x0840, 0, 0x4000, 0},
        {"divide-by-zero unmasked, overflow flag raised", 0x037B, 0x08, 0x1F80, 0x08},
        {"inexact unmasked and pending", 0x035F, 0x20, 0x1F80, 0x20},
        {"MXCSR flags, flush to zero and rounding down", 0x027F, 0, 0xBFBF, 0xFFFF},
    };
    for (const Case& c : cases) {
        LoadHost(c.ControlWord, c.Flags, c.Mxcsr);
        FloatState saved;
        SwitchToLibraryFloat(&saved);
        Seen inside;
        asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(inside.ControlWord), "=m"(inside.Mxcsr) : : "memory");
        Third = 1.0L / Three;
        SwitchToSavedFloat(saved);
        Seen after = ReadAndReset();

        EXPECT_EQ(0x037F, inside.ControlWord) << c.Name;
        EXPECT_EQ(0x1F80u, inside.Mxcsr) << c.Name;
        EXPECT_EQ(c.ControlWord, after.ControlWord) << c.Name;
        EXPECT_EQ(c.Mxcsr, after.Mxcsr) << c.Name;
        if (c.FlagsAfter != 0xFFFF) {
            EXPECT_EQ(c.FlagsAfter, after.StatusWord & 0x3F) << c.Name;
        }
    }
}

#endif
