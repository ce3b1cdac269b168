// LZW as written before TIFF 6.0 (old-style LZW, compression 5 too): codes
// packed from the least significant bit of each byte, and the code width
// growing one code later than in TIFF 6.0 LZW, when the next free code
// reaches 2^width rather than 2^width - 1 (no early change). Otherwise the
// same code space (tiff/lzw_codes.h). A raw decoder over spans like
// read/lzw_decoder.h, in a plain form: such files are rare and small.
//
// Between calls: InBits holds InBitCount (0 to 19) input bits not yet in a
// code, the next at the bottom; the string of the last code is on Stack, its
// StackCount characters still to be delivered ending at Stack's top.
#pragma once
#include <cstdint>

#include "tiff/byte_span.h"
#include "tiff/lzw_codes.h"

struct OldLzwDecoderRecord {
    uint32_t InBits;
    uint8_t InBitCount;
    uint8_t CodeWidth;      // 9 to 12
    uint16_t PreviousCode;  // LzwNoCode after a reset or Clear
    uint16_t NextCode;      // 258 to 4096
    uint16_t StackCount;
    uint16_t Prefix[LzwTableSize];
    uint8_t Suffix[LzwTableSize];
    uint8_t First[LzwTableSize];      // each string's first character
    uint16_t Length[LzwTableSize];    // each string's length
    uint8_t Stack[LzwTableSize];
};

// Whether a strip's first two bytes begin an old-style stream: a Clear code
// in the old bit order, as libtiff recognises it.
inline bool IsOldStyleLzw(const uint8_t* first) { return first[0] == 0 && (first[1] & 1) != 0; }

void ResetOldLzwDecoder(OldLzwDecoderRecord& d);
// Decodes from in into out until out is full, in is used up (its bits kept
// in the record), End-of-Information (Ended) or a damaged code (status 7):
// a code past the next free one, a string code right after a Clear, or any
// code but Clear and End once the table is full.
CodecStep DecodeOldLzw(OldLzwDecoderRecord& d, ByteSpan in, OutSpan out);
