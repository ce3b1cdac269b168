// LZW (compression 5) as a bit source over the raw strip stream.
#pragma once
#include <cstdint>

constexpr uint16_t LzwClear = 256;
constexpr uint16_t LzwEnd = 257;
constexpr uint16_t LzwFirstCode = 258;
constexpr uint16_t LzwNoCode = 0xFFFF;
constexpr uint32_t LzwStackTop = 3840;

struct LzwEntry {
    uint16_t Prefix;
    uint8_t Suffix;
};

struct LzwDecoderRecord {
    uint8_t PendingBits;      // untaken bits of the current decoded byte, at the top
    uint8_t PendingBitCount;  // 0 to 7
    uint16_t StackCount;      // characters on Stack not yet delivered; the next is Stack[3841 - StackCount]
    uint8_t CodeWidth;        // 9 to 13
    uint16_t PreviousCode;    // LzwNoCode after a reset or Clear
    uint16_t NextCode;        // 258 to 4096
    uint8_t Stack[LzwStackTop + 1];
    LzwEntry Table[4096];     // entries 258 to 4095 are used
    // While Clean is 1 (no code since the last Clear or reset referred to an
    // entry outside the current table), Length[c] is the length of the
    // string of every code c from 258 below NextCode, so that such strings
    // can be written straight to their destination.
    uint8_t Clean;
    uint16_t Length[4096];
};

// Fresh decoder; also drops the rest of the current strip (the next raw byte
// comes from the start of strip NextStrip).
void ResetLzwDecoder();
void HandleLzwCode(uint16_t code);
// The next n bits (1 to 32) of the decoded stream, first bit highest.
uint32_t ReadLzwBits(uint32_t n);
// The next n decoded bytes into dst (skipped when dst is null), with no bits
// pending; the same bytes as n calls of ReadLzwBits (8).
bool TakeLzwBytes(uint8_t* dst, uint32_t n);
