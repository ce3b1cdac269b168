// 16-bit samples to the nearest 8-bit value, (v + 128) / 257, in runs: the
// reader's reduction of 16-bit images. The words are loaded in the
// machine's order and turned when `turn` says the file's is the other. The
// 32-bit build's baseline has no vector unit, so a vector copy of the same
// loop is chosen at run time where the processor has SSE2. in and out must
// not overlap.
#pragma once
#include <cstdint>

void NarrowSamples(const uint8_t* in, uint8_t* out, uint32_t n, bool turn);
