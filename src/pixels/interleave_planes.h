// Three planes of bytes (separate red, green and blue samples) interleaved
// into pixels of three bytes, in order, as the reader delivers separate
// planes. A vector path where the processor has SSSE3, chosen at run time as
// for the red-blue swap; out must not overlap the planes.
#pragma once
#include <cstdint>

void InterleaveThreePlanes(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, uint32_t pixels);
