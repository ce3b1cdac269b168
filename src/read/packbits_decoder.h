// PackBits (compression 32773) as a bit source over the raw strip stream.
// Every function takes the decoder's record; the row functions at the end
// (those of the decoder table) work on the reader's own, Reader.PackBits.
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

struct PackBitsDecoderRecord {
    uint8_t PendingBits;      // untaken bits of the current decoded byte, at the top
    uint8_t PendingBitCount;  // 0 to 7
    uint16_t RunLeft;         // decoded bytes still to come from the current run; 0: read a header
    uint16_t RunByte;         // the byte of a replicate run, or LiteralRun
};

constexpr uint16_t LiteralRun = 0xFFFF;

void ResetPackBitsDecoder(PackBitsDecoderRecord& d);
// The next n bits (1 to 32) of the decoded stream, first bit highest.
uint32_t ReadPackBitsBits(PackBitsDecoderRecord& d, uint32_t n);
// The next n decoded bytes into dst (skipped when dst is null), with no bits
// pending; the same bytes as n calls of ReadPackBitsBits (8).
bool TakePackBitsBytes(PackBitsDecoderRecord& d, uint8_t* dst, uint32_t n);

// The decoder table's row, on Reader.PackBits.
uint32_t ReadPackBitsBits(uint32_t n);
bool TakePackBitsBytes(uint8_t* dst, uint32_t n);
void StartPackBitsStrip(uint32_t strip);
// A note holds the next raw byte of the strip (Position) and the run under
// way (State[0] its bytes left, State[1] its byte).
bool NotePackBitsState(DecoderCheckpoint& note);
bool RestorePackBitsState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove);
