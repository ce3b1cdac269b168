// Red and blue swapped in rows of three-byte pixels, exactly as SwapRedBlue
// does it, with a vector path where the processor has SSSE3. The 32-bit
// build's baseline has no vector unit at all, so the choice is made at run
// time, once, and the plain path stays beside it. dst may be src (in place)
// but must not otherwise overlap it.
#pragma once
#include <cstdint>

void SwapRedBlueRow(uint8_t* dst, const uint8_t* src, uint32_t pixels);
