// PackBits (compression 32773) as a bit source over the raw strip stream.
#pragma once
#include <cstdint>

struct PackBitsDecoderRecord {
    uint8_t PendingBits;      // untaken bits of the current decoded byte, at the top
    uint8_t PendingBitCount;  // 0 to 7
    uint16_t RunLeft;         // decoded bytes still to come from the current run; 0: read a header
    uint16_t RunByte;         // the byte of a replicate run, or LiteralRun
};

constexpr uint16_t LiteralRun = 0xFFFF;

void ResetPackBitsDecoder();
// The next n bits (1 to 32) of the decoded stream, first bit highest.
uint32_t ReadPackBitsBits(uint32_t n);
// The next n decoded bytes into dst (skipped when dst is null), with no bits
// pending; the same bytes as n calls of ReadPackBitsBits (8).
bool TakePackBitsBytes(uint8_t* dst, uint32_t n);
