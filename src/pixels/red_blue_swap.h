// Red and blue swapped in rows of three-byte pixels (RGB in a TIFF row, BGR
// in a bitmap row, read or stored), exactly as SwapRedBlue
// does it, with a vector path where the processor has SSSE3. The 32-bit
// build's baseline has no vector unit at all, so the choice is made at run
// time, once, and the plain path stays beside it. dst may be src (in place)
// but must not otherwise overlap it.
#pragma once
#include <cstdint>

void SwapRedBlueRow(uint8_t* dst, const uint8_t* src, uint32_t pixels);

// Test seam: when set, the plain swap runs even where the shuffle could, so
// that tests can hold one against the other. Only test builds
// (VORTIFF_TEST_HOOKS) can set it; elsewhere it is a constant that folds away.
#ifdef VORTIFF_TEST_HOOKS
extern bool ShuffleSwapDisabled;
#else
constexpr bool ShuffleSwapDisabled = false;
#endif
