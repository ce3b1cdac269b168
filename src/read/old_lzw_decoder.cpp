#include "read/old_lzw_decoder.h"

#include "vortiff.h"

namespace {

void ClearTable(OldLzwDecoderRecord& d) {
    d.CodeWidth = LzwMinWidth;
    d.PreviousCode = LzwNoCode;
    d.NextCode = LzwFirstCode;
}

// The string of code (below NextCode) onto the stack, last character at the
// top, walked along its prefixes without recursion.
void StackString(OldLzwDecoderRecord& d, uint32_t code) {
    const uint32_t length = d.Length[code];
    uint32_t at = LzwTableSize;
    for (uint32_t i = 0; i < length && at > 0; i++) {
        d.Stack[--at] = d.Suffix[code];
        code = d.Prefix[code];
    }
    d.StackCount = static_cast<uint16_t>(LzwTableSize - at);
}

// Entry NextCode := the previous string and c; the width grows once the
// next free code no longer fits it. The table has room (HandleCode).
void AddEntry(OldLzwDecoderRecord& d, uint8_t c) {
    const uint32_t prev = d.PreviousCode;
    d.Prefix[d.NextCode] = static_cast<uint16_t>(prev);
    d.Suffix[d.NextCode] = c;
    d.First[d.NextCode] = d.First[prev];
    d.Length[d.NextCode] = static_cast<uint16_t>(d.Length[prev] + 1);
    d.NextCode++;
    if (d.NextCode == (1u << d.CodeWidth) && d.CodeWidth < LzwMaxWidth) d.CodeWidth++;
}

// One code; false for a damaged one, also a code that a full table has no
// room for (a stream must Clear first), as in TIFF 6.0 LZW.
bool HandleCode(OldLzwDecoderRecord& d, uint32_t code) {
    if (d.PreviousCode == LzwNoCode) {
        if (code > 255) return false;
        StackString(d, code);
        d.PreviousCode = static_cast<uint16_t>(code);
        return true;
    }
    if (d.NextCode >= LzwTableSize) return false;
    if (code < d.NextCode && code != LzwClear && code != LzwEnd) {
        AddEntry(d, d.First[code]);
        StackString(d, code);
    } else if (code == d.NextCode) {
        // The string being defined: the previous one and its own first character.
        AddEntry(d, d.First[d.PreviousCode]);
        StackString(d, code);
    } else {
        return false;
    }
    d.PreviousCode = static_cast<uint16_t>(code);
    return true;
}

}  // namespace

void ResetOldLzwDecoder(OldLzwDecoderRecord& d) {
    d.InBits = 0;
    d.InBitCount = 0;
    d.StackCount = 0;
    ClearTable(d);
    for (uint32_t c = 0; c < 256; c++) {
        d.Prefix[c] = 0;
        d.Suffix[c] = static_cast<uint8_t>(c);
        d.First[c] = static_cast<uint8_t>(c);
        d.Length[c] = 1;
    }
}

CodecStep DecodeOldLzw(OldLzwDecoderRecord& d, ByteSpan in, OutSpan out) {
    CodecStep step{0, 0, StatusOk, 0};
    size_t p = 0;
    while (step.Produced < out.Size) {
        if (d.StackCount > 0) {
            size_t n = out.Size - step.Produced;
            if (n > d.StackCount) n = d.StackCount;
            const uint8_t* from = d.Stack + (LzwTableSize - d.StackCount);
            for (size_t i = 0; i < n; i++) out.Data[step.Produced + i] = from[i];
            step.Produced += n;
            d.StackCount = static_cast<uint16_t>(d.StackCount - n);
            continue;
        }
        while (d.InBitCount < d.CodeWidth && p < in.Size) {
            d.InBits |= static_cast<uint32_t>(in.Data[p++]) << d.InBitCount;
            d.InBitCount = static_cast<uint8_t>(d.InBitCount + 8);
        }
        if (d.InBitCount < d.CodeWidth) break;
        const uint32_t code = d.InBits & ((1u << d.CodeWidth) - 1);
        d.InBits >>= d.CodeWidth;
        d.InBitCount = static_cast<uint8_t>(d.InBitCount - d.CodeWidth);
        if (code == LzwClear) {
            ClearTable(d);
            continue;
        }
        if (code == LzwEnd) {
            step.Ended = 1;
            break;
        }
        if (!HandleCode(d, code)) {
            step.Status = StatusBadCodeStream;
            break;
        }
    }
    step.Consumed = p;
    return step;
}
